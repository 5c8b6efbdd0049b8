-- A baseline: the window cleared every frame and nothing drawn.
dofile("../harness.lua")
PB.layer(0.1, 0.1, 0.15)
PB.run("empty")
