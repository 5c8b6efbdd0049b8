-- camera_api.lua: KOVACamera as scripts see it: a transform with planes, field of view and
-- the orthographic switch; argument defaults.
local function check(cond, message)
	if not cond then error(message, 2) end
end

local cam = KOVACamera.new()
check(cam:getClassName() == "KOVACamera", "class name")
check(KOVACamera.ATTR_X_LOC == KOVATransform.ATTR_X_LOC, "the transform's constants")
check(cam:getFieldOfView() == 60 and cam:getNearPlane() == 1 and cam:getFarPlane() == 10000, "defaults")
check(math.abs(cam:getFocalLength(320) - 277.1281) < 1e-3, "focal length")
check(cam:getFocalLength() == nil, "the width is required by the type check")

cam:setFieldOfView(90)
cam:setNearPlane(0.5)
cam:setFarPlane(50)
check(cam:getFieldOfView() == 90 and cam:getNearPlane() == 0.5 and cam:getFarPlane() == 50, "setters")
cam:setFieldOfView()
cam:setNearPlane()
cam:setFarPlane()
check(cam:getFieldOfView() == 60 and cam:getNearPlane() == 1 and cam:getFarPlane() == 10000, "setter defaults")
cam:setOrtho()
cam:setOrtho(false)

-- It moves like any transform.
cam:setLoc(1, 2, 3)
local x, y, z = cam:getLoc()
check(x == 1 and y == 2 and z == 3, "a transform")
check(cam.getFocalLength(KOVATransform.new(), 320) == nil, "another class: nothing")

require("kovatest").done()
