// KOVAMessageCatalog.h: the engine's 22 numbered messages and the shared reports built on
// them (RejectNew, FileExistsOrReport, IndexInRangeOrReport).
#pragma once
#include <core/lua/KOVALuaState.h>
#include <cstdint>

/// Message ids; the suffix letters name the format's arguments
/// (D integer, S string, P pointer, F floating point).
enum KOVAMessageID : uint32_t {
	KOVA_BadCast_DS = 0,
	KOVA_FileNotFound_S = 1,
	KOVA_FileOpenError_S = 2,  // no Lua constant
	KOVA_FunctionDeprecated_S = 3,
	KOVA_IndexNoReserved = 4,
	KOVA_IndexOutOfRange_DDD = 5,
	KOVA_NewIsUnsupported = 6,
	KOVA_ParamTypeMismatch = 7,
	KOVA_ParamTypeMismatch_DSS = 8,
	KOVAAction_Profile_PSFF = 9,
	KOVABox2DBody_InvalidVertexCount_D = 10,
	KOVABox2DBody_MissingInstance = 11,
	KOVABox2DFixture_MissingInstance = 12,
	KOVABox2DJoint_MissingInstance = 13,
	KOVABox2DWorld_IsLocked = 14,
	KOVAGfxDevice_OpenGLError_S = 15,
	KOVAGfxResource_MissingDevice = 16,
	KOVANode_AttributeNotFound = 17,
	KOVAShader_ShaderInfoLog_S = 18,
	KOVATexture_MemoryUse_SDFS = 19,
	KOVATexture_NoFramebuffer = 20,
	KOVATexture_NonPowerOfTwo_SDD = 21,
	KOVA_ENGINE_MESSAGE_COUNT = 22,
};

class KOVAMessageCatalog {
public:
	/// Registers the 22 messages in the current log manager, in id order.
	static void RegisterStandardMessages();
	/// The original format of an engine id, or null.
	static const char* GetStandardFormat(uint32_t id);
	/// Sets the 21 message constants on the table on top of the stack.
	static void SetMessageIDConstants(KOVALuaState& state);
	/// Lua "new" of classes whose objects only the engine makes: logs message 6, no results.
	static int RejectNew(lua_State* L);
	/// True when the file layer has a file at path (mounted archives included); otherwise logs
	/// message 1 with the path made absolute against the layer's working directory.
	static bool FileExistsOrReport(const char* path, lua_State* L);
	/// True when index < size; otherwise message 4 (size 0) or 5 (index + 1, 1, size).
	static bool IndexInRangeOrReport(uint32_t index, uint32_t size, lua_State* L);
};
