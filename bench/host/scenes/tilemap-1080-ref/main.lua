-- The tilemap-ref scene (its folder beside this one) at 1920 x 1080.
PB = { W = 1920, H = 1080, NAME = "tilemap-1080-ref", ASSETS = "../tilemap/" }
dofile("../tilemap-ref/main.lua")
