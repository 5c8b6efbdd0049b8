// LeakCheck.h: asks LeakSanitizer, in the builds that have it, whether memory leaked so far.
#pragma once

/// True when this build can see leaks (built with AddressSanitizer, which brings LeakSanitizer).
bool LeakCheckAvailable();

/// Runs a leak check now (the process goes on); true when no leak was found or the build
/// cannot see leaks. Found leaks are printed to standard error.
bool NoLeaksSoFar();
