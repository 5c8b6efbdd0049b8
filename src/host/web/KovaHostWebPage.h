// KovaHostWebPage.h: what the desktop's web views keep of each page, whether WebKit renders it
// (KovaWpePage) or web views are not available (KovaStandInPage): its rectangles, its painted
// frame, what it reported (queued for the frame update, never passed on from inside WebKit's
// callbacks) and the page scripts are told it shows. Main thread only.
#pragma once
#include <platform/services/KOVAWebPage.h>
#include <host/web/KovaWebApi.h>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

class KovaHostWebPage : public KOVAWebPage {
public:
	/// What a page reports, in the order it happened.
	struct Event {
		enum Kind {
			SHOULD_START,  ///< a navigation to decide
			STARTED,
			FINISHED,
			FAILED,
			MOVED,  ///< the page's URL changed without a load (a fragment, history.pushState): told to no listener
		} mKind = STARTED;
		Event() = default;
		Event(Kind kind, std::string url) : mKind(kind), mURL(std::move(url)) {}
		std::string mURL;    ///< the page the event is about
		std::string mError;  ///< FAILED: the error as a JSON object (domain, code, description, URL)
		int mNavigationType = NAVIGATION_OTHER;  ///< SHOULD_START
		/// SHOULD_START: WebKit's decision, held (one reference) until the delegate answers;
		/// a new-window request's is ignored and, when allowed, the URL loads in this page.
		WebKitPolicyDecision* mDecision = nullptr;
		bool mNewWindow = false;
		/// STARTED: the load is known to happen (its page began to arrive). Until then, and
		/// until another report follows it, the start is held back.
		bool mConfirmed = false;
		/// FAILED: the load never began (WebKit's policy refused it: a download, a top-level
		/// data: navigation), or it goes on in a new process and starts there: its held start
		/// is dropped, and only the failure is told.
		bool mNeverBegan = false;
		/// SHOULD_START: a navigation the game asked for (a load, back, forward, reload).
		bool mAsked = false;
		/// SHOULD_START: another navigation replaced it before it was decided: allowed, it
		/// raises its failure.
		bool mReplaced = false;
	};

	/// Told when a page goes, so its list of pages never holds a dead one.
	class Owner {
	public:
		virtual void PageGone(KovaHostWebPage* page) = 0;

	protected:
		~Owner() = default;
	};

	/// owner: not owned; told when the page goes, unless Disown came first. id: never reused.
	KovaHostWebPage(Owner* owner, uint64_t id) : mOwner(owner), mId(id) {}
	~KovaHostWebPage() override;
	KovaHostWebPage(const KovaHostWebPage&) = delete;
	KovaHostWebPage& operator=(const KovaHostWebPage&) = delete;

	// KOVAWebPage
	void SetDelegate(Delegate* delegate) override { mDelegate = delegate; }
	void Layout(const Rect& page, const Rect* toolbar) override;
	void SetHidden(bool pageHidden, bool toolbarHidden) override;
	/// The page the event told last is about (a failed load's while its failure is told), or
	/// where the page moved since without a load; after a failure, the page the view still
	/// shows, or the failed one where it never showed one. "" before the first event.
	std::string CurrentURL() override { return mShownURL; }

	uint64_t GetId() const { return mId; }
	void Disown() { mOwner = nullptr; }
	Delegate* GetDelegate() const { return mDelegate; }

	/// The next event to tell, taken off the queue; false when there is none yet. A start is
	/// held until its load is known to happen; one whose load never began is dropped. Each
	/// event taken (but a should-start question) makes its URL the page's current one, until
	/// the next is asked for (see CurrentURL).
	bool TakeEvent(Event& event);
	/// Answers a navigation to decide (the event's decision is released).
	virtual void Decide(Event& event, bool load) = 0;
	/// Releases a queued decision unused (the page or its delegate went).
	virtual void Drop(Event& event) const = 0;

	const Rect& GetPageRect() const { return mPageRect; }
	const Rect& GetToolbarRect() const { return mToolbarRect; }
	bool HasToolbar() const { return mHasToolbar; }
	bool IsPageHidden() const { return mPageHidden; }
	/// Whether the page, and its toolbar, are drawn and take input: not hidden, and a frame of
	/// its content painted (until then nothing covers the game).
	bool IsPageShown() const { return !mPageHidden && mSerial != 0; }
	bool IsToolbarShown() const { return mHasToolbar && !mToolbarHidden && mSerial != 0; }
	/// The last painted frame: width x height RGBA pixels, top row first, and a serial that
	/// changes with each paint (0 until the page's content first painted).
	const std::vector<uint8_t>& GetPixels() const { return mPixels; }
	uint32_t GetPixelWidth() const { return mPixelWidth; }
	uint32_t GetPixelHeight() const { return mPixelHeight; }
	uint64_t GetSerial() const { return mSerial; }

	/// Whether the page has nothing on its way: no event queued, no load going on, and its
	/// last load painted.
	virtual bool IsSettled() { return mEvents.empty(); }
	/// Seconds (on the steady clock) until which a frame may wait for the page to settle.
	virtual double GetSettleBy() const { return 0.0; }
	/// When the page last painted (steady clock seconds; 0 before).
	virtual double GetLastPaint() const { return 0.0; }

	/// Input in the page's own CSS pixels from its top-left corner.
	virtual void PointerButton(float x, float y, uint32_t button, bool pressed, uint32_t modifiers) {}
	virtual void PointerMotion(float x, float y, uint32_t modifiers) {}
	virtual void Wheel(float x, float y, float dx, float dy) {}
	virtual void Key(uint32_t keysym, bool pressed, uint32_t modifiers) {}
	virtual bool HasButtonsHeld() const { return false; }
	/// Once a frame, after WebKit worked (now: steady clock seconds).
	virtual void Tick(double now) {}

	/// The URL scheme through which pages read the game's files (its folder and mounted
	/// archives, through the engine's file layer): "game:///help/index.html".
	static const char* const GAME_SCHEME;
	/// The URL a request loads: "" is about:blank; a path relative to the game's folder goes
	/// through GAME_SCHEME and an absolute path is a file:// URL, each with its query and
	/// fragment kept; anything with a scheme is left as it is. Control bytes (a zero byte
	/// included) and bytes that are no UTF-8 are %-escaped, so the URL names the whole text
	/// given.
	static std::string URLOfRequest(const std::string& url);
	/// The JSON text of a load's error, as DID_FAIL_LOAD_WITH_ERROR's listener receives it.
	static std::string ErrorJson(const char* domain, int code, const char* description, const std::string& url);

protected:
	std::deque<Event> mEvents;
	std::vector<uint8_t> mPixels;
	uint32_t mPixelWidth = 0, mPixelHeight = 0;
	uint64_t mSerial = 0;

	void Queue(Event event);
	/// The start queued last, while it is still held; null when there is none.
	Event* HeldStart();
	/// A new serial for a painted frame, unique among all pages: the overlay gives visible
	/// pages slots in order, so a page that moves into another's slot (one before it hidden or
	/// closed) must not match the serial that slot drew last.
	static uint64_t NextSerial();

private:
	Owner* mOwner;
	const uint64_t mId;
	Delegate* mDelegate = nullptr;  ///< not owned; KOVAWebViewIOS clears it before it goes
	Rect mPageRect = {0, 0, 0, 0};
	Rect mToolbarRect = {0, 0, 0, 0};
	bool mHasToolbar = false;
	bool mPageHidden = false, mToolbarHidden = true;
	std::string mShownURL;
	std::string mPageURL;          ///< the page the view shows: the last load finished, or where it moved since
	bool mFailureShown = false;    ///< mShownURL names a failed load's page, until the next event is asked for
};
