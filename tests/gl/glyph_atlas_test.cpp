// Text from the glyph atlas is pixel for pixel the text of GLUT's bitmap characters: whole
// frames of every bundled lens (at start-up, with the analysis panel on the axis and off it, on
// other film formats and on its spot-diagram and beam pages, with the help overlay, with colour
// on, at several zooms and pans) and pieces of text anywhere in each space the viewer draws text
// in, read back with glReadPixels after drawing them both ways. The atlas also leaves the GL
// state as it found it.
#include "app/glyph_atlas.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/analysis_panel.h"
#include "app/display.h"
#include "app/input.h"
#include "app/startup.h"
#include "app/viewer_state.h"
#include "tests/gl/gl_capture.h"
#include "tests/support/test_paths.h"

namespace {

// Draws with the given text path and reads the whole window back; the atlas path is put back.
// The picture is drawn twice and the second read: the software renderer rounds a colour
// differently on the very first frames of a window (the bars' 0.25 grey comes out 64 or 63),
// whatever draws the text.
template <typename Draw>
PixelBlock DrawnWith(TextPath path, Draw draw) {
    SetTextPath(path);
    for (int pass = 0; pass < 2; ++pass) {
        draw();
        FlushText();
        glFinish();
    }
    const PixelBlock pixels =
        ReadBackPixels(0, 0, glutGet(GLUT_WINDOW_WIDTH), glutGet(GLUT_WINDOW_HEIGHT));
    SetTextPath(TextPath::GlyphAtlas);
    return pixels;
}

// Mesa's software renderer draws a 64-pixel tile that holds only simple primitives with its
// 8-bit "linear" rasteriser, which rounds the bars' and axes' 0.25 grey to 63 where the general
// rasteriser gives 64. Which tiles those are depends on everything else drawn into them: with
// the bitmap path, on where Mesa's own bitmap quads happen to reach. So, unless that rasteriser
// is switched off (LP_PERF=no_rast_linear, as the second run of these tests has it), a pixel of
// that grey may be 63 in one picture and 64 in the other; every other pixel must be the same.
bool LinearRasteriserOff() {
    const char* flags = std::getenv("LP_PERF");
    return flags != nullptr && std::strstr(flags, "no_rast_linear") != nullptr;
}

bool GreyRounding(std::uint32_t a, std::uint32_t b) {
    return (a == 0x3f3f3f && b == 0x404040) || (a == 0x404040 && b == 0x3f3f3f);
}

// How many pixels differ, with the first few of them named.
::testing::AssertionResult SamePixels(const PixelBlock& expected, const PixelBlock& actual) {
    static const bool strict = LinearRasteriserOff();
    if (expected.width != actual.width || expected.height != actual.height) {
        return ::testing::AssertionFailure() << "sizes differ";
    }
    int differing = 0;
    std::string first;
    for (int y = 0; y < expected.height; ++y) {
        for (int x = 0; x < expected.width; ++x) {
            if (expected.At(x, y) == actual.At(x, y)) continue;
            if (!strict && GreyRounding(expected.At(x, y), actual.At(x, y))) continue;
            if (++differing <= 5) {
                char where[96];
                std::snprintf(where, sizeof where, " (%d, %d): %06x, not %06x", x, y,
                              actual.At(x, y), expected.At(x, y));
                first += where;
            }
        }
    }
    if (differing == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differing << " pixels differ:" << first;
}

// How many pixels of the block are not the background: the comparison has text to compare.
int Lit(const PixelBlock& block) {
    int n = 0;
    for (int y = 0; y < block.height; ++y) {
        for (int x = 0; x < block.width; ++x) n += block.At(x, y) != 0 ? 1 : 0;
    }
    return n;
}

// ---------------------------------------------------------------------------------------------
// Whole frames

struct FrameCase {
    const char* name;
    float scaleFactor;  // times the start-up zoom; 0 for a zoom of 1
    float panX, panY;
    float originY;  // the ray origin's height on the image plane
    bool panel;
    bool help;
    TraceMode mode;
    bool colour;          // c: the fans at F, d and C
    int filmFormatSteps;  // g presses: the panel's film format and its circle of confusion
    int page = 0;         // Tab presses: the panel's page
};

const FrameCase kFrameCases[] = {
    {"start-up", 1.0f, 0.0f, 0.0f, 0.0f, false, false, TraceMode::Precise, false, 0},
    {"analysis panel", 1.0f, 0.0f, 0.0f, 0.0f, true, false, TraceMode::Precise, false, 0},
    {"panel, ray origin off the axis", 1.0f, 0.0f, 0.0f, 9.0f, true, false, TraceMode::Precise,
     false, 0},
    {"panel off the axis on APS-C", 1.0f, 0.0f, 0.0f, 6.0f, true, false, TraceMode::Precise, false,
     1},
    {"panel far off the axis on 4x5 inch", 1.0f, 0.0f, 0.0f, 14.0f, true, false, TraceMode::Precise,
     false, 5},
    {"help overlay", 1.0f, 0.0f, 0.0f, 0.0f, false, true, TraceMode::Precise, false, 0},
    {"colour", 1.0f, 0.0f, 0.0f, 0.0f, false, false, TraceMode::Precise, true, 0},
    {"colour, analysis panel", 1.0f, 0.0f, 0.0f, 0.0f, true, false, TraceMode::Precise, true, 0},
    {"colour, panel off the axis on 6x6", 1.0f, 0.0f, 0.0f, 9.0f, true, false, TraceMode::Precise,
     true, 4},
    {"colour, help overlay", 1.0f, 0.0f, 0.0f, 0.0f, false, true, TraceMode::Precise, true, 0},
    {"colour, zoomed in and panned", 2.7f, 13.3f, -7.9f, 4.0f, false, false, TraceMode::Precise,
     true, 0},
    {"zoom 1, thick lens", 0.0f, 0.0f, 0.0f, 0.0f, false, false, TraceMode::ThickLens, false, 0},
    {"zoom 1, thick lens, colour, panel", 0.0f, 0.0f, 0.0f, 0.0f, true, false, TraceMode::ThickLens,
     true, 0},
    {"zoomed in and panned", 2.7f, 13.3f, -7.9f, 0.0f, false, false, TraceMode::Precise, false, 0},
    {"zoomed far in, panel", 6.1f, -20.0f, 4.0f, 3.0f, true, false, TraceMode::Precise, false, 0},
    {"zoomed out, panned up", 0.45f, 0.0f, 31.7f, 0.0f, false, false, TraceMode::Precise, false, 0},
    {"spot diagrams off the axis", 1.0f, 0.0f, 0.0f, 9.0f, true, false, TraceMode::Precise, false,
     0, 1},
    {"colour, spot diagrams", 1.0f, 0.0f, 0.0f, 6.0f, true, false, TraceMode::Precise, true, 0, 1},
    {"beam at the stop off the axis", 1.0f, 0.0f, 0.0f, 14.0f, true, false, TraceMode::Precise,
     false, 0, 2},
    {"across the frame off the axis", 1.0f, 0.0f, 0.0f, 5.0f, true, false, TraceMode::Precise,
     false, 0, 3},
    {"MTF chart off the axis", 1.0f, 0.0f, 0.0f, 9.0f, true, false, TraceMode::Precise, false, 0,
     4},
    {"colour, MTF chart", 1.0f, 0.0f, 0.0f, 0.0f, true, false, TraceMode::Precise, true, 0, 4},
};

class AtlasFrames : public ::testing::TestWithParam<std::string> {};

TEST_P(AtlasFrames, ArePixelForPixelTheBitmapFrames) {
    for (const FrameCase& c : kFrameCases) {
        SCOPED_TRACE(c.name);
        std::string failure;
        ASSERT_TRUE(LoadAndPrepareLens(GetParam(), &failure)) << failure;
        viewer.scale = c.scaleFactor > 0.0f ? std::max(1.0f, viewer.scale * c.scaleFactor) : 1.0f;
        viewer.panX = c.panX;
        viewer.panY = c.panY;
        viewer.rayOrigin.y = c.originY;
        viewer.traceMode = c.mode;
        viewer.showHelp = c.help;
        viewer.colour = c.colour;
        analysisPanel.visible = c.panel;
        for (int step = 0; step < c.filmFormatSteps; ++step) StepFilmFormat();
        for (int step = 0; step < c.page; ++step) StepAnalysisPage(1);
        const PixelBlock bitmaps = DrawnWith(TextPath::Bitmaps, [] { Display(); });
        const PixelBlock atlas = DrawnWith(TextPath::GlyphAtlas, [] { Display(); });
        EXPECT_TRUE(SamePixels(bitmaps, atlas));
        // The frames showed what the case asks for.
        if (c.colour) {
            EXPECT_TRUE(viewer.colourLenses.Ready());
        }
        if (c.panel) {
            EXPECT_STREQ(LastPanelAnalysis().format.label,
                         kFilmFormats[static_cast<std::size_t>(c.filmFormatSteps)].label);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BundledLenses, AtlasFrames, ::testing::ValuesIn(BundledLensPaths()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = std::filesystem::path(info.param).stem().string();
                             for (char& ch : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             }
                             return name;
                         });

// A window smaller than the drawable: text that starts inside the viewport runs on past its
// edge, as a bitmap does, and the frame is still the bitmap frame.
TEST(AtlasFrames, InAViewportSmallerThanTheWindowAreTheBitmapFrames) {
    std::string failure;
    ASSERT_TRUE(LoadAndPrepareLens(BundledLensPath(), &failure)) << failure;
    Reshape(500, 300);
    analysisPanel.visible = true;
    const PixelBlock bitmaps = DrawnWith(TextPath::Bitmaps, [] { Display(); });
    const PixelBlock atlas = DrawnWith(TextPath::GlyphAtlas, [] { Display(); });
    EXPECT_TRUE(SamePixels(bitmaps, atlas));
    // The top status line is longer than 500 pixels: part of it lies beyond the viewport.
    int beyond = 0;
    for (int y = 0; y < 300; ++y) {
        for (int x = 500; x < atlas.width; ++x) beyond += atlas.At(x, y) == 0xffffff ? 1 : 0;
    }
    EXPECT_GT(beyond, 0);
    Reshape(770, 480);
}

// ---------------------------------------------------------------------------------------------
// Pieces of text anywhere

// Every character of the font, in a few pieces.
std::vector<std::string> AllCharacters() {
    std::vector<std::string> pieces;
    std::string piece;
    for (int c = 1; c < 256; ++c) {
        piece += static_cast<char>(c);
        if (piece.size() == 40) {
            pieces.push_back(piece);
            piece.clear();
        }
    }
    pieces.push_back(piece);
    return pieces;
}

struct SpaceCase {
    const char* name;
    TextSpace space;
};

// The spaces the viewer's text is placed in, over the 770 by 480 window: the labels' pixels,
// the status lines' pixels (0 to size - 1), the panel's (y down).
const SpaceCase kSpaces[] = {
    {"labels", {0.0, 770.0, 0.0, 480.0, 770, 480}},
    {"status lines", {0.0, 769.0, 0.0, 479.0, 770, 480}},
    {"panel", {0.0, 770.0, 480.0, 0.0, 770, 480}},
};

class AtlasText : public ::testing::TestWithParam<SpaceCase> {};

// Raster positions at random places, on whole and half pixels and a rounding error either
// side of them, at the window's edges and just outside it: each piece in its own colour, every
// character of the font among them.
TEST_P(AtlasText, LandsOnTheBitmapsPixelsAnywhere) {
    const TextSpace& space = GetParam().space;
    viewer = ViewerState{};
    Reshape(770, 480);
    SetInitialGLState();
    std::mt19937 random(20240611);
    std::uniform_real_distribution<float> across(-40.0f, 800.0f);
    std::uniform_real_distribution<float> up(-20.0f, 500.0f);
    std::uniform_int_distribution<int> whole(0, 480);
    const std::vector<std::string> pieces = AllCharacters();
    struct Piece {
        float x, y;
        float rgb[3];
        std::string text;
        bool goesOn;  // no raster position of its own
    };
    std::vector<Piece> drawn;
    for (int i = 0; i < 400; ++i) {
        Piece p{};
        switch (i % 5) {
            case 0:
                p.x = across(random);
                p.y = up(random);
                break;
            case 1:  // whole pixels, and a rounding error off them
                p.x = static_cast<float>(whole(random)) + (i % 3 - 1) * 1e-5f;
                p.y = static_cast<float>(whole(random)) - (i % 3 - 1) * 1e-5f;
                break;
            case 2:  // half pixels
                p.x = static_cast<float>(whole(random)) + 0.5f;
                p.y = static_cast<float>(whole(random)) + 0.5f;
                break;
            case 3:  // the edges, and just past them
                p.x = (i / 5) % 2 == 0 ? 0.0f : static_cast<float>(space.right);
                p.y = static_cast<float>(space.top) * ((i / 5) % 3) / 2.0f + (i % 2) * 1e-3f;
                break;
            default:
                p.goesOn = true;
        }
        p.rgb[0] = static_cast<float>(i % 7) / 6.0f;
        p.rgb[1] = static_cast<float>(i % 5) / 4.0f;
        p.rgb[2] = 1.0f - static_cast<float>(i % 3) / 3.0f;
        p.text = pieces[static_cast<std::size_t>(i) % pieces.size()].substr(
            0, 1 + static_cast<std::size_t>(i) % 12);
        drawn.push_back(p);
    }
    const auto draw = [&] {
        glClear(GL_COLOR_BUFFER_BIT);
        for (const Piece& p : drawn) {
            if (p.goesOn) {
                QueueTextOn(p.text.c_str());
            } else {
                QueueText(space, p.x, p.y, p.rgb, p.text.c_str());
            }
        }
    };
    const PixelBlock bitmaps = DrawnWith(TextPath::Bitmaps, draw);
    const PixelBlock atlas = DrawnWith(TextPath::GlyphAtlas, draw);
    EXPECT_GT(Lit(bitmaps), 5000);
    EXPECT_TRUE(SamePixels(bitmaps, atlas));

    // Every character of the font on its own, on a whole pixel.
    const auto each = [&] {
        glClear(GL_COLOR_BUFFER_BIT);
        const float white[3] = {1.0f, 1.0f, 1.0f};
        for (std::size_t k = 0; k < pieces.size(); ++k) {
            const double y = 40.0 + 60.0 * static_cast<double>(k);
            const float placed = static_cast<float>(space.top > space.bottom ? y : 480.0 - y);
            QueueText(space, 20.0f, placed, white, pieces[k].c_str());
        }
    };
    EXPECT_TRUE(
        SamePixels(DrawnWith(TextPath::Bitmaps, each), DrawnWith(TextPath::GlyphAtlas, each)));
}

INSTANTIATE_TEST_SUITE_P(Spaces, AtlasText, ::testing::ValuesIn(kSpaces),
                         [](const ::testing::TestParamInfo<SpaceCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name) {
                                 if (ch == ' ') ch = '_';
                             }
                             return name;
                         });

// ---------------------------------------------------------------------------------------------
// GL state

struct StateSnapshot {
    GLint matrixMode, binding, environment, alphaFunction, shadeModel;
    GLint polygonMode[2], viewport[4];
    GLfloat alphaReference, colour[4], projection[16], modelview[16];
    GLboolean texturing, alphaTest;
    int modelviewDepth, projectionDepth;
};

StateSnapshot Snapshot() {
    StateSnapshot s{};
    glGetIntegerv(GL_MATRIX_MODE, &s.matrixMode);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.binding);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &s.environment);
    glGetIntegerv(GL_ALPHA_TEST_FUNC, &s.alphaFunction);
    glGetIntegerv(GL_SHADE_MODEL, &s.shadeModel);
    glGetIntegerv(GL_POLYGON_MODE, s.polygonMode);
    glGetIntegerv(GL_VIEWPORT, s.viewport);
    glGetFloatv(GL_ALPHA_TEST_REF, &s.alphaReference);
    glGetFloatv(GL_CURRENT_COLOR, s.colour);
    glGetFloatv(GL_PROJECTION_MATRIX, s.projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, s.modelview);
    s.texturing = glIsEnabled(GL_TEXTURE_2D);
    s.alphaTest = glIsEnabled(GL_ALPHA_TEST);
    s.modelviewDepth = ModelviewStackDepth();
    s.projectionDepth = ProjectionStackDepth();
    return s;
}

void ExpectSame(const StateSnapshot& a, const StateSnapshot& b) {
    EXPECT_EQ(a.matrixMode, b.matrixMode);
    EXPECT_EQ(a.binding, b.binding);
    EXPECT_EQ(a.environment, b.environment);
    EXPECT_EQ(a.alphaFunction, b.alphaFunction);
    EXPECT_EQ(a.alphaReference, b.alphaReference);
    EXPECT_EQ(a.shadeModel, b.shadeModel);
    EXPECT_EQ(a.polygonMode[0], b.polygonMode[0]);
    EXPECT_EQ(a.polygonMode[1], b.polygonMode[1]);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(a.viewport[i], b.viewport[i]);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(a.colour[i], b.colour[i]);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(a.projection[i], b.projection[i]);
        EXPECT_EQ(a.modelview[i], b.modelview[i]);
    }
    EXPECT_EQ(a.texturing, b.texturing);
    EXPECT_EQ(a.alphaTest, b.alphaTest);
    EXPECT_EQ(a.modelviewDepth, b.modelviewDepth);
    EXPECT_EQ(a.projectionDepth, b.projectionDepth);
}

// A batch of text puts back what it changes, also when that is far from the viewer's own state:
// another texture bound and enabled, a blending environment, the alpha test on with another
// function, outlined polygons, flat shading, a colour with alpha.
TEST(AtlasBatch, LeavesTheGlStateAsItFoundIt) {
    viewer = ViewerState{};
    Reshape(770, 480);
    SetInitialGLState();
    const float white[3] = {1.0f, 1.0f, 1.0f};
    const TextSpace labels = kSpaces[0].space;
    while (glGetError() != GL_NO_ERROR) {
    }

    // The viewer's own state.
    const StateSnapshot plain = Snapshot();
    QueueText(labels, 30.0f, 40.0f, white, "text");
    FlushText();
    ExpectSame(plain, Snapshot());

    GLuint other = 0;
    glGenTextures(1, &other);
    glBindTexture(GL_TEXTURE_2D, other);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_BLEND);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_LESS, 0.25f);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glShadeModel(GL_FLAT);
    glColor4f(0.1f, 0.2f, 0.3f, 0.4f);
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(3.0f, 4.0f, 0.0f);
    const StateSnapshot unusual = Snapshot();
    QueueText(labels, 30.0f, 40.0f, white, "text");
    FlushText();
    ExpectSame(unusual, Snapshot());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &other);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glDisable(GL_ALPHA_TEST);
    glAlphaFunc(GL_ALWAYS, 0.0f);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glShadeModel(GL_SMOOTH);
    SetInitialGLState();
}

// Frames with text from the atlas leave the state a frame starts from: the world projection,
// GL_PROJECTION current, smooth shading, no texture, no alpha test, point size 1.
TEST(AtlasBatch, FramesEndInTheStateTheyStartFrom) {
    std::string failure;
    ASSERT_TRUE(LoadAndPrepareLens(BundledLensPath(), &failure)) << failure;
    analysisPanel.visible = true;
    viewer.showHelp = true;
    Display();
    const StateSnapshot first = Snapshot();
    Display();
    ExpectSame(first, Snapshot());
    EXPECT_EQ(first.matrixMode, GL_PROJECTION);
    EXPECT_EQ(first.shadeModel, GL_SMOOTH);
    EXPECT_FALSE(first.texturing);
    EXPECT_FALSE(first.alphaTest);
    GLfloat size = 0.0f;
    glGetFloatv(GL_POINT_SIZE, &size);
    EXPECT_EQ(size, 1.0f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
