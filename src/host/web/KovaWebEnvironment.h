// KovaWebEnvironment.h: the environment WebKit reads when it starts a page's process, set
// before the host starts any thread (setenv is not safe beside threads reading it).
#pragma once

namespace KovaWebEnvironment {

/// Without a session bus there is no accessibility bus either: WebKit is told so, with its
/// sandbox and without, instead of looking for one and writing "Could not determine the
/// accessibility bus address" to standard error at each page's process. A bus address set
/// already is left as it is.
void Prepare();

} // namespace KovaWebEnvironment
