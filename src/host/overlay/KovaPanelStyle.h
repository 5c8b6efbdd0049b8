// KovaPanelStyle.h: the colours of the host's own panels (alerts, the web view's toolbar), so
// that everything the host draws over the game looks alike.
#pragma once
#include <host/overlay/KovaOverlay.h>

namespace KovaPanelStyle {

/// A panel's background.
constexpr KovaOverlay::Color kPanel = {0.96f, 0.96f, 0.96f, 1.0f};
/// The thin lines between a panel's parts.
constexpr KovaOverlay::Color kRule = {0.75f, 0.75f, 0.75f, 1.0f};
/// A button's label.
constexpr KovaOverlay::Color kButton = {0.0f, 0.42f, 0.95f, 1.0f};

}  // namespace KovaPanelStyle
