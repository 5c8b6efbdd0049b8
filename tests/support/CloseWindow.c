/* CloseWindow.c: kova_close_window TITLE: asks the window titled TITLE on the X display
 * ($DISPLAY) to close, as a window manager's close button does (the WM_DELETE_WINDOW message
 * of WM_PROTOCOLS). Waits for the window to appear, with a bound that only stops a hang.
 * Exits 0 once the message is sent, 1 when there is no display or no such window. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

/* The first window under root (depth first) titled title, or 0. */
static Window FindWindow(Display* display, Window root, const char* title) {
	char* name = NULL;
	if (XFetchName(display, root, &name) && name) {
		int same = strcmp(name, title) == 0;
		XFree(name);
		if (same) return root;
	}
	Window parent, *children = NULL;
	unsigned int count = 0;
	Window found = 0;
	if (XQueryTree(display, root, &root, &parent, &children, &count)) {
		for (unsigned int i = 0; i < count && !found; ++i) found = FindWindow(display, children[i], title);
		if (children) XFree(children);
	}
	return found;
}

int main(int argc, char** argv) {
	if (argc != 2) {
		fprintf(stderr, "usage: kova_close_window TITLE\n");
		return 1;
	}
	Display* display = XOpenDisplay(NULL);
	if (!display) {
		fprintf(stderr, "kova_close_window: no display\n");
		return 1;
	}
	Window window = 0;
	const struct timespec pause = {0, 50 * 1000 * 1000};
	for (int tries = 0; tries < 1200 && !window; ++tries) {  /* a minute */
		window = FindWindow(display, DefaultRootWindow(display), argv[1]);
		if (!window) nanosleep(&pause, NULL);
	}
	if (!window) {
		fprintf(stderr, "kova_close_window: no window titled %s\n", argv[1]);
		XCloseDisplay(display);
		return 1;
	}
	XEvent event;
	memset(&event, 0, sizeof(event));
	event.xclient.type = ClientMessage;
	event.xclient.window = window;
	event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
	event.xclient.format = 32;
	event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
	event.xclient.data.l[1] = CurrentTime;
	XSendEvent(display, window, False, NoEventMask, &event);
	XSync(display, False);
	XCloseDisplay(display);
	return 0;
}
