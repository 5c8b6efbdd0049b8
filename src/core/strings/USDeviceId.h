// USDeviceId.h: a random GUID and the machine's network hardware address, for the
// environment's device values.
#pragma once
#include <core/strings/STLString.h>

/// A random RFC 4122 version 4 UUID, "xxxxxxxx-xxxx-4xxx-Nxxx-xxxxxxxxxxxx" in lower case,
/// from the kernel's random source (getrandom, else /dev/urandom). False, with guid
/// untouched, when neither answers: never a fixed or guessable value.
bool MakeRandomGuid(STLString& guid);
/// The hardware address of the first non-loopback network interface as 12 upper-case hex
/// digits, or "000000000000" when there is none.
STLString ReadMacAddress();
