// KOVASimSubsystem.cpp: the simulation's singletons and Lua classes; data buffers deliver
// their asynchronous work through the simulation's task subscriber.
#include <sim/KOVASimSubsystem.h>
#include <core/data/KOVADataBuffer.h>
#include <core/lua/KOVAPublish.h>
#include <sim/actions/KOVAAction.h>
#include <sim/actions/KOVAActionMgr.h>
#include <sim/actions/KOVACoroutine.h>
#include <sim/animation/KOVAAnim.h>
#include <sim/animation/KOVAAnimCurve.h>
#include <sim/animation/KOVAAnimCurveQuat.h>
#include <sim/animation/KOVAAnimCurveVec.h>
#include <sim/animation/KOVAEaseDriver.h>
#include <sim/animation/KOVAEaseType.h>
#include <sim/animation/KOVATimer.h>
#include <sim/animation/KOVATransform.h>
#include <sim/input/KOVAButtonSensor.h>
#include <sim/input/KOVACompassSensor.h>
#include <sim/input/KOVAInputDevice.h>
#include <sim/input/KOVAInputMgr.h>
#include <sim/input/KOVAJoystickSensor.h>
#include <sim/input/KOVAKeyboardSensor.h>
#include <sim/input/KOVALocationSensor.h>
#include <sim/input/KOVAMotionSensor.h>
#include <sim/input/KOVAOsSensor.h>
#include <sim/input/KOVAPointerSensor.h>
#include <sim/input/KOVATouchSensor.h>
#include <sim/input/KOVAWheelSensor.h>
#include <sim/loop/KOVASim.h>
#include <sim/nodes/KOVANodeMgr.h>
#include <sim/nodes/KOVAScriptNode.h>
#include <sim/profiler/KOVAProfiler.h>

namespace {

// Describes the simulation to the engine's start-up as one KOVASubsystem record: a library hook,
// the singletons to create and the classes to publish to Lua. Building the record only stores
// function pointers; the work happens when they are called. The hook connects data buffers to the
// simulation by handing them this lookup, which finds the KOVASim singleton afresh on each call
// and gives null while there is none.
KOVATaskSubscriber* GetSimTaskSubscriber() {
	KOVASim* sim = KOVAGlobals::GetGlobal<KOVASim>();
	return sim ? sim->GetTaskSubscriber() : nullptr;
}

void StartLibraries() {
	// Passes the function itself, not its result, so this can run before the KOVASim singleton
	// exists; the subscriber is looked up when the source is called.
	KOVADataBuffer::SetSubscriberSource(GetSimTaskSubscriber);
}

} // namespace

// Callers share one record that lives until the program ends, so they may keep the reference.
const KOVASubsystem& KOVASimSubsystem() {
	// The lambda runs once, on the first call; C++ makes the initialization of a local static
	// thread-safe. Later calls return the finished record.
	static const KOVASubsystem sim = [] {
		KOVASubsystem sub;
		sub.mName = "sim";
		sub.mStartLibraries = StartLibraries;
		// Each entry pairs a number and a name with the function for that type. The numbers ascend
		// but leave gaps, so they are not positions in this list.
		sub.mSingletons = {
			{7, "KOVAProfiler", KOVAAffirmSingleton<KOVAProfiler>},
			{8, "KOVAActionMgr", KOVAAffirmSingleton<KOVAActionMgr>},
			{9, "KOVAInputMgr", KOVAAffirmSingleton<KOVAInputMgr>},
			{10, "KOVANodeMgr", KOVAAffirmSingleton<KOVANodeMgr>},
			{16, "KOVASim", KOVAAffirmSingleton<KOVASim>},
		};
		// Numbered separately from the singletons: KOVAActionMgr is 8 above and 4 here. Types that
		// scripts instantiate use KOVAPublishFactory, single-instance ones KOVAPublishSingleton.
		// The two lists need not match: KOVAProfiler and KOVANodeMgr are created above but not
		// published here, while KOVAEaseType appears only here.
		sub.mClasses = {
			{3, "KOVAAction", KOVAPublishFactory<KOVAAction>},
			{4, "KOVAActionMgr", KOVAPublishSingleton<KOVAActionMgr>},
			{5, "KOVAAnim", KOVAPublishFactory<KOVAAnim>},
			{6, "KOVAAnimCurve", KOVAPublishFactory<KOVAAnimCurve>},
			{7, "KOVAAnimCurveQuat", KOVAPublishFactory<KOVAAnimCurveQuat>},
			{8, "KOVAAnimCurveVec", KOVAPublishFactory<KOVAAnimCurveVec>},
			{11, "KOVAButtonSensor", KOVAPublishFactory<KOVAButtonSensor>},
			{16, "KOVACompassSensor", KOVAPublishFactory<KOVACompassSensor>},
			{17, "KOVACoroutine", KOVAPublishFactory<KOVACoroutine>},
			{27, "KOVAEaseDriver", KOVAPublishFactory<KOVAEaseDriver>},
			{28, "KOVAEaseType", KOVAPublishSingleton<KOVAEaseType>},
			{49, "KOVAInputDevice", KOVAPublishFactory<KOVAInputDevice>},
			{50, "KOVAInputMgr", KOVAPublishSingleton<KOVAInputMgr>},
			{51, "KOVAJoystickSensor", KOVAPublishFactory<KOVAJoystickSensor>},
			{53, "KOVAKeyboardSensor", KOVAPublishFactory<KOVAKeyboardSensor>},
			{56, "KOVALocationSensor", KOVAPublishFactory<KOVALocationSensor>},
			{61, "KOVAMotionSensor", KOVAPublishFactory<KOVAMotionSensor>},
			{64, "KOVAOsSensor", KOVAPublishFactory<KOVAOsSensor>},
			{77, "KOVAPointerSensor", KOVAPublishFactory<KOVAPointerSensor>},
			{83, "KOVAScriptNode", KOVAPublishFactory<KOVAScriptNode>},
			{87, "KOVASim", KOVAPublishSingleton<KOVASim>},
			{101, "KOVATimer", KOVAPublishFactory<KOVATimer>},
			{102, "KOVATouchSensor", KOVAPublishFactory<KOVATouchSensor>},
			{103, "KOVATransform", KOVAPublishFactory<KOVATransform>},
			{107, "KOVAWheelSensor", KOVAPublishFactory<KOVAWheelSensor>},
		};
		return sub;
	}();
	return sim;
}
