// KovaOverlayLayer.h: something the host draws over the game's frame while it is visible
// (an alert, the keyboard's text field). The view draws the visible layers in the order
// they were added, each frame.
#pragma once

class KovaOverlay;

class KovaOverlayLayer {
public:
	virtual ~KovaOverlayLayer() = default;
	virtual bool IsVisible() const = 0;
	/// Draws over a frame of width x height points.
	virtual void Draw(KovaOverlay& overlay, float width, float height) = 0;
};
