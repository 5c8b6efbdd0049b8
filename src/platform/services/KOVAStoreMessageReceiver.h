// KOVAStoreMessageReceiver.h: where the store account bindings send their messages (a host
// built for one store answers them by driving that store's account service). One
// process-wide receiver, installed by the host; the default answers none of them.
#pragma once
#include <platform/services/KOVAInstalledBackend.h>
#include <string>
#include <vector>

class KOVAStoreMessageReceiver : public KOVAInstalledBackend<KOVAStoreMessageReceiver> {
public:
	struct Arg {
		enum Type { INTEGER, TEXT, FLAG } mType;
		int mInteger;
		std::string mText;
		bool mFlag;

		static Arg Integer(int value) { return {INTEGER, value, std::string(), false}; }
		static Arg Text(const std::string& value) { return {TEXT, 0, value, false}; }
		static Arg Flag(bool value) { return {FLAG, 0, std::string(), value}; }
	};

	virtual ~KOVAStoreMessageReceiver() = default;
	/// The binding's class name, the message's name and its arguments; false when the
	/// receiver does not answer that message.
	virtual bool Receive(const char* className, const char* message, const std::vector<Arg>& args) = 0;

	/// The behaviour without an installed backend.
	static KOVAStoreMessageReceiver& NullBackend();
};
