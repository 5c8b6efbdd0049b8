// TextLayoutTest.cpp: exact sprite positions from the fixed-metric font: alignment, kerning,
// word and character breaks, line feeds, paging, overflowing tokens, curves and scales.
#include "TextBoxRig.h"
#include <scene/text/KOVATextStyle.h>
#include <cmath>

using TextLayout = TextBoxRig;

TEST_F(TextLayout, SpritePositionsPerCase) {
	// "AB": A at pen 0; B at 10 - 2 (kerning); line ascent 10, line height 12.
	struct Case {
		const char* name;
		const char* script;
		const char* positions;
		uint32_t lines;
	} cases[] = {
		{"left top", "box = makeBox(100, 100, 'AB')", "0,10 8,10", 1},
		{"centre", "box = makeBox(100, 100, 'AB') box:setAlignment(1, 1)", "43,54 51,54", 1},
		{"right bottom", "box = makeBox(100, 100, 'AB') box:setAlignment(2, 2)", "86,98 94,98", 1},
		{"offset frame", "box = makeBox(0, 0, 'AB') box:setRect(5, 7, 105, 107)", "5,17 13,17", 1},
		{"word wraps whole", "box = makeBox(30, 100, 'AB AB')", "0,10 8,10 0,22 8,22", 2},
		{"char break moves one glyph", "box = makeBox(30, 100, 'AB AB') box:setWordBreak(KOVATextBox.WORD_BREAK_CHAR)",
		 "0,10 8,10 21,10 0,22", 2},
		{"line feeds make empty lines", "box = makeBox(100, 100, 'A\\n\\nB')", "0,10 0,34", 3},
		{"line spacing", "box = makeBox(100, 100, 'A\\n\\nB') box:setLineSpacing(3)", "0,10 0,40", 3},
		{"tab and return take no room", "box = makeBox(100, 100, 'A\\tB\\rA')", "0,10 8,10 16,10", 1},
		// ... but it is the previous glyph for kerning: B is not kerned against A.
		{"unrendered glyph takes no room", "box = makeBox(100, 100, 'A\\195\\169B')", "0,10 10,10", 1},
		{"character spacing", "box = makeBox(100, 100, 'AB') box:setCharSpacing(1)", "0,10 9,10", 1},
		{"glyph scale", "box = makeBox(100, 100, 'AB') box:setGlyphScale(2)", "0,20 16,20", 1},
		{"style scale", "style2 = KOVATextStyle.new() style2:setFont(font) style2:setSize(10) style2:setScale(2)\n"
		                "box = makeBox(100, 100, 'AB') box:setStyle(style2)", "0,20 16,20", 1},
		{"size factor", "style3 = KOVATextStyle.new() style3:setFont(font) style3:setSize(5)\n"
		                "box = makeBox(100, 100, 'AB') box:setStyle(style3)", "0,5 4,5", 1},
		{"markup keeps the pen", "box = makeBox(100, 100, '<c:f00>A</>B')", "0,10 8,10", 1},
		{"escape", "box = makeBox(100, 100, 'A<<B')", "0,10 10,10 17,10", 1},
		// A word longer than the line is broken before the glyph that overflows.
		{"overflowing token", "box = makeBox(25, 100, 'AAAAA')", "0,10 10,10 0,22 10,22 0,34", 3},
		// A glyph wider than the box stands alone on its line.
		{"glyph wider than the box", "box = makeBox(5, 100, 'AB')", "0,10 0,22", 2},
		{"empty string", "box = makeBox(100, 100, '')", "", 0},
	};
	for (const Case& c : cases) {
		KOVATextBox* box = Box(c.script);
		ASSERT_NE(box, nullptr) << c.name;
		EXPECT_EQ(Positions(*box), c.positions) << c.name;
		EXPECT_EQ(box->GetLineCount(), c.lines) << c.name;
	}
}

TEST_F(TextLayout, NoStyleLaysOutNothing) {
	KOVATextBox* box = Box("box = KOVATextBox.new() box:setRect(0, 0, 100, 100) box:setString('AB')");
	EXPECT_EQ(box->GetSpriteCount(), 0u);
	EXPECT_EQ(box->GetLineCount(), 0u);
	EXPECT_FALSE(box->More());
}

TEST_F(TextLayout, PagesEndWhereTheLastWholeLineEnds) {
	KOVATextBox* box = Box("box = makeBox(30, 20, 'AB AB AB')");
	EXPECT_EQ(Positions(*box), "0,10 8,10");
	EXPECT_TRUE(box->More());
	EXPECT_EQ(box->GetNextPageStart(), 3u);  // the second "AB" starts the next page
	Exec("box:nextPage()");
	box->Layout();
	EXPECT_EQ(Positions(*box), "0,10 8,10");
	EXPECT_EQ(box->GetPageStart(), 3u);
	Exec("box:nextPage()");
	box->Layout();
	EXPECT_EQ(box->GetPageStart(), 6u);
	EXPECT_FALSE(box->More());
	Exec("box:nextPage()");  // after the last page: the first again
	box->Layout();
	EXPECT_EQ(box->GetPageStart(), 0u);
}

// Paging used to stand still when a box was shorter than one line: the page ended at its
// own start, so "while more() do nextPage() end" never ended.
TEST_F(TextLayout, BoxShorterThanOneLineStillPagesThrough) {
	for (const char* script : {"box = makeBox(30, 5, 'AB AB AB')", "box = makeBox(30, 0, 'AAAAAAAAA')",
	                           "box = makeBox(5, 5, 'AB\\n\\nAB')"}) {
		KOVATextBox* box = Box(script);
		uint32_t pages = 1;
		uint32_t shown = box->GetSpriteCount();
		while (box->More() && pages < 100) {
			Exec("box:nextPage()");
			box->Layout();
			shown += box->GetSpriteCount();
			++pages;
		}
		EXPECT_LT(pages, 100u) << script;
		EXPECT_GT(shown, 0u) << script;
	}
}

// An overflowing token kept shifting sprites beyond the end of the sprite array; every
// sprite of a layout must be one the array holds and lie on a stored line.
TEST_F(TextLayout, OverflowingTokensStayInsideTheSpritesAndLines) {
	for (const char* script : {"box = makeBox(25, 40, 'AAAAAAAAAAAAAAAAAAAA')", "box = makeBox(1, 1000, 'AB AB AB')",
	                           "box = makeBox(0, 30, 'AAAA BBBB')"}) {
		KOVATextBox* box = Box(script);
		uint32_t covered = 0;
		for (uint32_t i = 0; i < box->GetLineCount(); ++i) {
			const KOVATextLine& line = box->GetLine(i);
			EXPECT_LE(line.mStart + line.mSize, box->GetSpriteCount()) << script;
			covered += line.mSize;
		}
		EXPECT_EQ(covered, box->GetSpriteCount()) << script;
		for (uint32_t i = 0; i < box->GetSpriteCount(); ++i) {
			EXPECT_TRUE(std::isfinite(box->GetSprite(i).mX) && std::isfinite(box->GetSprite(i).mY)) << script;
		}
	}
}

TEST_F(TextLayout, CurvesBendLinesAndAZeroWidthFrameStaysFinite) {
	Exec("curve = KOVAAnimCurve.new() curve:reserveKeys(2) curve:setKey(1, 0, 0, KOVAEaseType.LINEAR)\n"
	     "curve:setKey(2, 1, 10, KOVAEaseType.LINEAR)");
	KOVATextBox* box = Box("box = makeBox(20, 100, 'AB') box:reserveCurves(2) box:setCurve(1, curve)");
	// t = x / 20: A at t 0 (+0), B at t 0.4 (+4).
	EXPECT_EQ(Positions(*box), "0,10 8,14");
	box = Box("box = makeBox(0, 100, 'A') box:reserveCurves(1) box:setCurve(1, curve)");
	ASSERT_EQ(box->GetSpriteCount(), 1u);
	EXPECT_EQ(box->GetSprite(0).mY, 10.0f);
	// A slot beyond the reserved ones changes nothing.
	box = Box("box = makeBox(20, 100, 'AB') box:reserveCurves(2) box:setCurve(3, curve)");
	EXPECT_EQ(Positions(*box), "0,10 8,10");
}

TEST_F(TextLayout, StringBoundsUseScaleOneGlyphBoxes) {
	struct Case {
		const char* setup;
		const char* call;
		const char* bounds;
	} cases[] = {
		{"box = makeBox(100, 100, 'AB')", "box:getStringBounds(1, 2)", "1 0 14 10"},
		{"box = makeBox(100, 100, 'AB')", "box:getStringBounds(2, 1)", "8 2 14 10"},
		{"box = makeBox(100, 100, 'AB') box:setGlyphScale(2)", "box:getStringBounds(1, 2)", "1 10 22 20"},
		{"box = makeBox(100, 100, 'A B')", "box:getStringBounds(2, 1)", ""},
		{"box = makeBox(100, 100, 'AB')", "box:getStringBounds(1, 0)", ""},
		{"box = makeBox(100, 100, 'AB')", "box:getStringBounds(-5, 7)", "1 0 9 10"},
	};
	for (const Case& c : cases) {
		Exec(c.setup);
		EXPECT_EQ(Results(c.call), c.bounds) << c.setup << " " << c.call;
	}
}

TEST_F(TextLayout, FontAndSizeChangesLayOutAgainAtTheNextUpdate) {
	KOVATextBox* box = Box("box = makeBox(100, 100, 'AB')");
	EXPECT_EQ(Positions(*box), "0,10 8,10");
	Exec("style:setSize(20)");
	Update();
	EXPECT_EQ(Positions(*box), "0,20 16,20");
	Exec("style:setColor(1, 0, 0)");
	Update();
	EXPECT_FALSE(box->IsLayoutPending());
	EXPECT_EQ(box->GetSprite(0).mStyle->GetColor(), 0xff0000ffu);
}
