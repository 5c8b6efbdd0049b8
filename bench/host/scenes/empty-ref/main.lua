-- The empty scene as a game developer writes it from the reference pages alone: the
-- window's frame buffer given a clear colour, nothing in its render table.
dofile("../harness.lua")
KOVAGfxDevice.getFrameBuffer():setClearColor(0.1, 0.1, 0.15, 1)
PB.run("empty-ref")
