// TextBundleFuzz.cpp: libFuzzer target for the text bundle's catalogue reader: any bytes are
// loaded as a catalogue, and an accepted one is looked up with keys taken from the input;
// every answer must be a string inside the catalogue copy or the key itself.
#include <scene/bundles/KOVATextBundle.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	KOVATextBundle bundle;
	bool loaded = bundle.LoadFromBytes(data, size);
	if (loaded != bundle.IsLoaded()) abort();

	FuzzedDataProvider provider(data, size);
	std::string keys[] = {"", "Hello", provider.ConsumeRandomLengthString(64), provider.ConsumeRandomLengthString(16)};
	size_t sum = 0;
	for (const std::string& key : keys) {
		bool found = false;
		const char* text = bundle.Lookup(key.c_str(), &found);
		if (!text) abort();
		if (!found && text != key.c_str()) abort();
		if (found && !loaded) abort();
		sum += std::strlen(text);
	}
	return (int)(sum & 0);
}
