// KOVAColorSource.h: an object with a colour that clearable views can clear to, read at
// each clear. The scene's colour nodes are colour sources (their resulting colour), so a
// clear colour follows the node's animation and inheritance.
#pragma once
#include <core/lua/KOVALuaObject.h>
#include <core/math/USColorVec.h>

class KOVAColorSource : public virtual KOVALuaObject {
public:
	KOVAColorSource();
	~KOVAColorSource() override;
	/// The colour as of now.
	virtual void GetEffectiveColor(USColorVec& color) const = 0;
};
