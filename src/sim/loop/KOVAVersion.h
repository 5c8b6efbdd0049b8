// KOVAVersion.h: the engine's version, as KOVASim.getVersion and `kova --version` give it.
#pragma once

constexpr const char* KOVA_VERSION = "0.1.1";
