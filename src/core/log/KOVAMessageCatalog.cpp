// KOVAMessageCatalog.cpp: the table of the engine's numbered messages and the shared
// reports engine code raises through them.
#include <core/log/KOVAMessageCatalog.h>
#include <core/log/KOVALogMgr.h>
#include <core/files/USFileUtil.h>

namespace {

// Keeps the engine's messages in one constant table that serves three uses: registration in the
// log manager, lookup of an original format, and the id constants set on a Lua table. The report
// functions raise their messages by id through LogByMessageID, so RegisterStandardMessages has to
// run first for the log manager to hold these formats. FileExistsOrReport and IndexInRangeOrReport
// also return the outcome, so a caller can stop on false without logging again.
struct StandardMessage {
	uint32_t mID;
	uint32_t mLevel;
	const char* mConstant;  ///< Lua constant, or null
	const char* mFormat;
};

// A row's position must equal its id, because GetStandardFormat indexes the table by id: row 5 has
// to be KOVA_IndexOutOfRange_DDD.
const StandardMessage kMessages[] = {
	{KOVA_BadCast_DS, KOVALogMgr::LOG_ERROR, "KOVA_BadCast_DS", "Bad cast at position %d: unexpected '%s'"},
	{KOVA_FileNotFound_S, KOVALogMgr::LOG_ERROR, "KOVA_FileNotFound_S", "File not found: %s"},
	{KOVA_FileOpenError_S, KOVALogMgr::LOG_ERROR, nullptr, "Couldn't open file: '%s'"},
	{KOVA_FunctionDeprecated_S, KOVALogMgr::LOG_WARNING, "KOVA_FunctionDeprecated_S", "WARNING: Function '%s' has been deprecated."},
	{KOVA_IndexNoReserved, KOVALogMgr::LOG_ERROR, "KOVA_IndexNoReserved", "Nothing reserved"},
	{KOVA_IndexOutOfRange_DDD, KOVALogMgr::LOG_ERROR, "KOVA_IndexOutOfRange_DDD", "Index %d is out of acceptable range [%d, %d]"},
	{KOVA_NewIsUnsupported, KOVALogMgr::LOG_ERROR, "KOVA_NewIsUnsupported",
	 "Method 'new' is unsupported. Instances of this class are created by the engine or through another interface."},
	{KOVA_ParamTypeMismatch, KOVALogMgr::LOG_ERROR, "KOVA_ParamTypeMismatch", "Param type mismatch: check function call"},
	{KOVA_ParamTypeMismatch_DSS, KOVALogMgr::LOG_ERROR, "KOVA_ParamTypeMismatch_DSS",
	 "Param type mismatch at position %d: expected a '%s' but got a '%s'"},
	{KOVAAction_Profile_PSFF, KOVALogMgr::LOG_STATUS, "KOVAAction_Profile_PSFF",
	 "KOVAAction::Update(%p: %s [%s]) step %.2f ms took %.2f ms"},
	{KOVABox2DBody_InvalidVertexCount_D, KOVALogMgr::LOG_ERROR, "KOVABox2DBody_InvalidVertexCount_D",
	 "BOX2D ERROR: Vertex count %d is invalid (less than 3 or greater than max)"},
	{KOVABox2DBody_MissingInstance, KOVALogMgr::LOG_ERROR, "KOVABox2DBody_MissingInstance",
	 "BOX2D ERROR: Attempt to access missing Box2D body instance"},
	{KOVABox2DFixture_MissingInstance, KOVALogMgr::LOG_ERROR, "KOVABox2DFixture_MissingInstance",
	 "BOX2D ERROR: Attempt to access missing Box2D fixture instance"},
	{KOVABox2DJoint_MissingInstance, KOVALogMgr::LOG_ERROR, "KOVABox2DJoint_MissingInstance",
	 "BOX2D ERROR: Attempt to access missing Box2D joint instance"},
	{KOVABox2DWorld_IsLocked, KOVALogMgr::LOG_ERROR, "KOVABox2DWorld_IsLocked",
	 "BOX2D ERROR: Attempt to perform illegal operation during collision update"},
	{KOVAGfxDevice_OpenGLError_S, KOVALogMgr::LOG_ERROR, "KOVAGfxDevice_OpenGLError_S", "OPENGL ERROR: %s"},
	{KOVAGfxResource_MissingDevice, KOVALogMgr::LOG_ERROR, "KOVAGfxResource_MissingDevice",
	 "Unable to bind graphics resource - missing graphics device"},
	{KOVANode_AttributeNotFound, KOVALogMgr::LOG_ERROR, "KOVANode_AttributeNotFound", "No such attribute"},
	{KOVAShader_ShaderInfoLog_S, KOVALogMgr::LOG_ERROR, "KOVAShader_ShaderInfoLog_S", "%s"},
	{KOVATexture_MemoryUse_SDFS, KOVALogMgr::LOG_STATUS, "KOVATexture_MemoryUse_SDFS", "TEXTURE: '%s' %10lu = %6.2fMB < %s"},
	{KOVATexture_NoFramebuffer, KOVALogMgr::LOG_ERROR, "KOVATexture_NoFramebuffer",
	 "TEXTURE: OpenGL framebuffer object is unsupported on this device"},
	{KOVATexture_NonPowerOfTwo_SDD, KOVALogMgr::LOG_WARNING, "KOVATexture_NonPowerOfTwo_SDD",
	 "TEXTURE: '%s' is not a power of two (w:%d, h:%d)"},
};

// Compares the number of rows only; a row in the wrong place still compiles.
static_assert(sizeof(kMessages) / sizeof(kMessages[0]) == KOVA_ENGINE_MESSAGE_COUNT, "one entry per engine message");

} // namespace

void KOVAMessageCatalog::RegisterStandardMessages() {
	KOVALogMgr* log = KOVAGlobals::GetGlobal<KOVALogMgr>();
	// Without a log manager in the current context nothing is registered.
	if (!log) return;
	for (const StandardMessage& message : kMessages) log->RegisterMessage(message.mID, message.mLevel, message.mFormat);
}

const char* KOVAMessageCatalog::GetStandardFormat(uint32_t id) {
	// Reads the constant table, so a format replaced later in the log manager does not show here.
	// Id 21 gives the last row; 22 and above give null.
	return id < KOVA_ENGINE_MESSAGE_COUNT ? kMessages[id].mFormat : nullptr;
}

void KOVAMessageCatalog::SetMessageIDConstants(KOVALuaState& state) {
	for (const StandardMessage& message : kMessages) {
		// Index -1 is looked up again on each pass, so the target table must be back on top after
		// every SetField. A row with a null constant is registered but gets no name in Lua.
		if (message.mConstant) state.SetField(-1, message.mConstant, message.mID);
	}
}

// Class.new() for classes only the engine creates: logs message 6, returns nothing.
int KOVAMessageCatalog::RejectNew(lua_State* L) {
	LogByMessageID(L, KOVA_NewIsUnsupported);
	return 0;
}

bool KOVAMessageCatalog::FileExistsOrReport(const char* path, lua_State* L) {
	// A null path fails without a report.
	if (!path) return false;
	// Asked of the file layer, as every loader then opens the file through it: a file in a
	// mounted archive exists, and relative paths start from the layer's working directory.
	if (USFileUtil::CheckFileExists(path)) return true;
	// The string returned here lives until the whole call ends, so its c_str() stays valid while
	// the message is formatted.
	LogByMessageID(L, KOVA_FileNotFound_S, USFileUtil::GetAbsoluteFilePath(path).c_str());
	return false;
}

// Takes a zero-based index and reports it one-based, as Lua counts. A Lua index 0 that the caller
// lowered by one wraps to 4294967295, fails the comparison, and wraps back to 0 in the report.
bool KOVAMessageCatalog::IndexInRangeOrReport(uint32_t index, uint32_t size, lua_State* L) {
	if (index < size) return true;
	// An empty container gets its own message, since the range would read [1, 0]. Index 5 with
	// size 3 reports index 6 outside [1, 3].
	if (size == 0) LogByMessageID(L, KOVA_IndexNoReserved);
	else LogByMessageID(L, KOVA_IndexOutOfRange_DDD, (int)(index + 1), 1, (int)size);
	return false;
}
