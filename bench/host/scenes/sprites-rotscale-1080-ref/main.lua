-- The sprites-rotscale-ref scene (its folder beside this one) at 1920 x 1080.
PB = { W = 1920, H = 1080, NAME = "sprites-rotscale-1080-ref", ASSETS = "../sprites-rotscale/" }
dofile("../sprites-rotscale-ref/main.lua")
