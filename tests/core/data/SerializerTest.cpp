// SerializerTest.cpp: engine objects that refer to each other through member ids: objects and
// field tables first reached while objects are written, and ids read back on load.
#include <support/TestContext.h>
#include <core/registry/KOVAGlobals.h>
#include <core/data/KOVADeserializer.h>
#include <core/log/KOVALogMgr.h>
#include <core/lua/KOVALuaFactoryClass.h>
#include <core/data/KOVASerializer.h>

namespace {

/// A small engine class with a native member and a link to another object.
class KOVASerialTestNode : public virtual KOVALuaObject {
	double mValue = 0.0;
	KOVASerialTestNode* mLink = nullptr;  ///< held

	/// Lua: node:setLink(other) -> nil
	static int _setLink(lua_State* L) {
		KOVA_LUA_SETUP(KOVASerialTestNode, "UU")
		self->SetLink(state.GetLuaObject<KOVASerialTestNode>(2, true));
		return 0;
	}
	/// Lua: node:getLink() -> other
	static int _getLink(lua_State* L) {
		KOVA_LUA_SETUP(KOVASerialTestNode, "U")
		state.PushObject(self->mLink);
		return 1;
	}
	/// Lua: node:setValue(n) -> nil
	static int _setValue(lua_State* L) {
		KOVA_LUA_SETUP(KOVASerialTestNode, "UN")
		self->mValue = state.GetDouble(2, 0.0);
		return 0;
	}
	/// Lua: node:getValue() -> n
	static int _getValue(lua_State* L) {
		KOVA_LUA_SETUP(KOVASerialTestNode, "U")
		state.PushDouble(self->mValue);
		return 1;
	}

public:
	KOVA_DECL_LUA_FACTORY(KOVASerialTestNode)

	KOVASerialTestNode() {
		RTTI_BEGIN(KOVASerialTestNode)
			RTTI_EXTEND(KOVALuaObject)
		RTTI_END
	}
	~KOVASerialTestNode() override { ReleaseHeldObject(mLink); }

	// The new link is retained before the old one is released, so setting the same object again
	// cannot drop its last hold in between. Null clears the link, which also happens on load when
	// an id is unknown.
	void SetLink(KOVASerialTestNode* link) {
		RetainHeldObject(link);
		ReleaseHeldObject(mLink);
		mLink = link;
	}

	void FillMethodTable(KOVALuaState& state) override {
		luaL_Reg regTable[] = {
			{"getLink", _getLink},
			{"getValue", _getValue},
			{"setLink", _setLink},
			{"setValue", _setValue},
			{nullptr, nullptr},
		};
		luaL_register(state, nullptr, regTable);
	}

	// Fills the member table that is on top of the stack and must leave the stack as it found it.
	void SaveSerialized(KOVALuaState& state, KOVASerializer& serializer) override {
		state.SetField(-1, "value", mValue);
		// The link is stored as an id, not as a nested object. Asking for the id is also what
		// makes the serializer aware of the linked object, possibly while it is already writing
		// others.
		if (mLink) state.SetField(-1, "link", (size_t)serializer.ObjectToMemberID(mLink));
		// The new table is now at -1 and the member table at -2; lua_setfield stores the one in
		// the other and pops it. Loading ignores "extra", which is there for the check of the
		// written text.
		lua_newtable(state);
		state.SetField(-1, "nested", "member table");
		lua_setfield(state, -2, "extra");
	}

	void LoadSerialized(KOVALuaState& state, KOVADeserializer& deserializer) override {
		lua_getfield(state, -1, "value");
		mValue = state.GetDouble(-1, 0.0);
		lua_pop(state, 1);
		lua_getfield(state, -1, "link");
		// A node saved without a link has no such field, so nil is found here and mLink stays as
		// it is.
		if (lua_isnumber(state, -1)) SetLink(deserializer.MemberIDToObject<KOVASerialTestNode>(state.GetUInt(-1, 0)));
		lua_pop(state, 1);
	}
};

using SerializerTest = ContextTest;

} // namespace

TEST_F(SerializerTest, ObjectsReachedThroughMembersAreWrittenWithTheirFieldTables) {
	// Makes the class known to Lua in this context, which has to happen before the chunk calls
	// new.
	KOVAGlobals::AffirmGlobal<KOVALuaFactoryClass<KOVASerialTestNode>>()->Publish();
	// Only a is passed to the serializer, so b, its fields and its list can be found only by
	// following the link. The script is run in the same state, hence the check that the rebuilt
	// object is not b itself.
	ASSERT_EQ(Run(R"(
		local a = KOVASerialTestNode.new()
		local b = KOVASerialTestNode.new()
		a:setValue(1.25)
		b:setValue(-7)
		b.name = "reached late"
		b.list = { "x", "y" }
		a:setLink(b)
		script = KOVASerializer.serializeToString(a)
		local r = assert(loadstring(script))()
		assert(r:getValue() == 1.25, "native member")
		local rb = r:getLink()
		assert(rb and rb ~= b and rb:getValue() == -7, "linked object rebuilt through its id")
		assert(rb.name == "reached late", "a field table first reached while objects were written")
		assert(rb.list[2] == "y", "and the tables it reaches")
	)"), 0) << String("script");
	std::string script = String("script");
	// The tabs are part of the check: a member table is nested one level deeper than the members
	// around it.
	EXPECT_NE(script.find("\t\t\t[ \"extra\" ] = {\n\t\t\t\t[ \"nested\" ] = \"member table\",\n\t\t\t},\n"),
	          std::string::npos) << script;
	EXPECT_NE(script.find("\t\t\t[ \"value\" ] = 1.25,\n"), std::string::npos) << script;
}

TEST_F(SerializerTest, UnknownMemberIdsFindNothing) {
	KOVAGlobals::AffirmGlobal<KOVALuaFactoryClass<KOVASerialTestNode>>()->Publish();
	// The id 12345 was never registered, so the link stays nil while the value is still loaded.
	// After m is registered as 7, the same lookup succeeds. initObject takes the field table
	// second and the member table third.
	ASSERT_EQ(Run(R"(
		local d = KOVADeserializer.new()
		local n = KOVASerialTestNode.new()
		d:initObject(n, nil, { value = 3, link = 12345 })
		assert(n:getValue() == 3 and n:getLink() == nil)
		local m = KOVASerialTestNode.new()
		assert(d:registerObjectID(m, 7) == m)
		d:initObject(n, { tag = "field" }, { link = 7 })
		assert(n:getLink() == m and n.tag == "field")
	)"), 0);
}

TEST(SerializerTextTest, NumbersAndStrings) {
	// Numbers get as many digits as they need to read back as the same double: 0.1 stays short,
	// while 0.1 + 0.2 takes 17 digits. Infinities have no Lua literal and become divisions.
	const std::pair<double, const char*> numbers[] = {
		{1.0, "1"}, {-0.5, "-0.5"}, {0.1, "0.1"}, {1.0 / 3.0, "0.3333333333333333"}, {0.1 + 0.2, "0.30000000000000004"}, {1e300, "1e+300"},
		{1.0 / 0.0, "(1/0)"}, {-1.0 / 0.0, "(-1/0)"}, {100, "100"},
	};
	for (const auto& n : numbers) EXPECT_EQ(KOVASerializer::FormatNumber(n.first), n.second);
	EXPECT_EQ(KOVASerializer::FormatNumber(0.0 / 0.0), "(0/0)");
	const char raw[] = "a\"b\\c\nd\0e]]\x7f\x80";
	// sizeof minus 1 counts the embedded zero but not the terminator. Control bytes become
	// three-digit decimal escapes (newline is \010), so a digit that follows could not be read as
	// part of them. Byte 0x80 passes through unchanged.
	EXPECT_EQ(KOVASerializer::EscapeString(raw, sizeof(raw) - 1), "a\\\"b\\\\c\\010d\\000e]]\\127\x80");
}
