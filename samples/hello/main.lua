-- A minimal game: prints a greeting and what the host told the engine.
print("hello from kova")
print("Lua: " .. _VERSION .. (jit and (" / " .. jit.version) or ""))
