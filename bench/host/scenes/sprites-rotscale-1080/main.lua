-- The sprites-rotscale scene (its folder beside this one) at 1920 x 1080 instead of 1280 x 720: that
-- scene's file and pictures, with the window's size and the scene's name set before it runs.
PB = { W = 1920, H = 1080, NAME = "sprites-rotscale-1080", ASSETS = "../sprites-rotscale/" }
dofile("../sprites-rotscale/main.lua")
