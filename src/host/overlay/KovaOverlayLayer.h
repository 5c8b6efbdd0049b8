// KovaOverlayLayer.h: something the host draws over the game's frame while it is visible
// (an alert, the keyboard's text field). The view draws the visible layers in the order
// they were added, each frame.
#pragma once

class KovaOverlay;

class KovaOverlayLayer {
public:
	virtual ~KovaOverlayLayer() = default;
	virtual bool IsVisible() const = 0;
	/// Whether the view draws the layer this frame: while it is visible, or while it prepares
	/// to be (drawing nothing that shows).
	virtual bool NeedsDraw() const { return IsVisible(); }
	/// Draws over a frame of width x height points.
	virtual void Draw(KovaOverlay& overlay, float width, float height) = 0;
};
