// The single-precision trace and what the viewer builds on it, bit for bit as recorded: on every
// bundled lens and every lens-file fixture, the start-up numbers, the drawn fans of both modes
// (from the axis and five heights of the image plane, at start-up, one "=" step later and
// focused at 1 m) and the drawn profiles are folded into one 64-bit digest per file, which must
// equal the digest recorded when the trace was single-precision code of its own, before its
// surface physics was shared with the double-precision trace. Moving any of those numbers by one
// unit in the last place changes the digest.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iomanip>
#include <string>
#include <vector>

#include "lens/lens_system.h"
#include "lens/surface_profile.h"
#include "paraxial/lens_preparation.h"
#include "tests/support/test_paths.h"
#include "trace/ray_fan.h"
#include "trace/ray_path.h"
#include "zmx/lens_opening.h"

namespace {

// FNV-1a over the bit patterns of the values folded in, in order.
class Digest {
public:
    // The shift takes the word's bytes from the lowest up, so the digest does not depend on the
    // host's byte order. Each byte is XORed in before the multiplication, which makes the result
    // depend on order as well as content: swapping two calls that add different values changes the
    // digest. The product wraps modulo 2^64, which is well defined for an unsigned type.
    void Add(std::uint32_t word) {
        for (int i = 0; i < 4; ++i) {
            hash_ ^= (word >> (8 * i)) & 0xffu;
            hash_ *= 0x100000001b3ull;
        }
    }
    // Hashing the bit pattern instead of comparing values separates what == treats as equal: -0.0f
    // and +0.0f fold differently, and a NaN contributes its exact bits. For example 1.0f is
    // 0x3f800000 and enters as the bytes 00, 00, 80, 3f.
    void Add(float v) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        Add(bits);
    }
    // A bool takes a whole word, so true folds exactly like the integer 1. Arguments need a type
    // with its own overload: a double or a size_t would be ambiguous between the arithmetic ones
    // and not compile.
    void Add(bool b) { Add(static_cast<std::uint32_t>(b ? 1 : 0)); }
    void Add(int i) { Add(static_cast<std::uint32_t>(i)); }
    void Add(const Point& p) {
        Add(p.x);
        Add(p.y);
        Add(p.z);
    }
    // The direction is folded by component because there is no overload for a vector. Only origin
    // and direction enter the digest.
    void Add(const Ray& r) {
        Add(r.origin);
        Add(r.direction.x);
        Add(r.direction.y);
        Add(r.direction.z);
    }
    // The length goes first so that the boundaries between consecutive paths count: two points
    // followed by three give another digest than three followed by two. An empty path still adds a
    // zero word.
    void Add(const RayPath& path) {
        Add(static_cast<int>(path.size()));
        for (const Point& p : path) Add(p);
    }
    // There is no finishing step, so the value may be read after any number of additions, as the
    // early returns in LensDigest do.
    std::uint64_t Value() const { return hash_; }

private:
    std::uint64_t hash_ = 0xcbf29ce484222325ull;
};

// The derived fields the status lines show.
void AddLensNumbers(const LensSystem& lens, Digest& digest) {
    digest.Add(lens.frontFocalZ);
    digest.Add(lens.rearFocalZ);
    digest.Add(lens.frontPrincipalZ);
    digest.Add(lens.rearPrincipalZ);
    digest.Add(lens.exitPupil);
    digest.Add(lens.fStop);
    digest.Add(lens.minFStop);
    digest.Add(lens.imageZ);
    digest.Add(lens.objectDistance);
    // The apertures come last, in element order, so a change to one element's opening shows even
    // where the lens-wide numbers stay the same.
    for (const LensElement& e : lens.elements) digest.Add(e.aperture);
}

// The drawn fans of both modes from the axis and five image heights.
void AddFans(const LensSystem& lens, Digest& digest) {
    const float heights[] = {0.0f, 2.5f, -7.0f, 10.0f, 15.0f, 21.633308f};
    RayPath path;
    for (const float h : heights) {
        // The image plane is read from the lens on each call, so the rays start from wherever it
        // lies in the current state. With x = 0 all starting points lie in the y-z plane.
        const Point start(0.0f, h, lens.imageZ);
        ForEachFanRay(lens.exitPupil, 24, start, [&](const Ray& ray) {
            // One path buffer serves both modes and all rays. Clearing it before each trace keeps
            // points of an earlier one out of this one's digest.
            path.clear();
            Ray out;
            // A failed trace is not skipped: its false result, the points in the path and the
            // state of the outgoing ray are all folded, so how a ray fails is pinned as well.
            digest.Add(lens.Trace(ray, out, path));
            digest.Add(path);
            digest.Add(out);
            path.clear();
            Ray thick;
            digest.Add(lens.TraceThick(ray, thick, path));
            digest.Add(path);
            // For the thick-lens mode only the origin of the outgoing ray is folded, not its
            // direction.
            digest.Add(thick.origin);
        });
    }
}

void AddProfiles(const LensSystem& lens, Digest& digest) {
    for (const LensElement& e : lens.elements) {
        const int segments = ProfileSegments(e, 16);
        for (int i = 0; i <= segments; ++i) {
            // Runs from the lower edge to the upper, both included, giving segments + 1 points:
            // with an aperture of 20 and 16 segments, i = 0, 8 and 16 give y = -10, 0 and 10. The
            // factor 2.0f keeps the division in floating point. Regrouping the expression may
            // round y differently and so change the digests.
            const float y = e.aperture * 0.5f * (2.0f * i / segments - 1.0f);
            digest.Add(ProfilePoint(e, y));
        }
    }
}

// Everything above for one lens file, readied as at start-up, then one "=" step, then focused
// at 1 m, each followed by the frame's recomputation of the cardinal points.
std::uint64_t LensDigest(const std::string& path) {
    Digest digest;
    LensSystem lens;
    std::string why;
    const bool loaded = LoadLensFile(lens, path.c_str(), {}, why);
    // A file that does not load contributes this one false word and nothing else, so all such
    // files share the digest 0x4d25767f9dce13f5. The text in why is not folded.
    digest.Add(loaded);
    if (!loaded) return digest.Value();
    const PreparationResult ready = PrepareLens(lens, 2000.0f);
    // The enumerator's number is folded, so renumbering PreparationResult changes the digests.
    digest.Add(static_cast<int>(ready));
    // Profiles are added before the readiness check, so a lens that loads but cannot be prepared
    // still has its surfaces covered.
    AddProfiles(lens, digest);
    if (ready != PreparationResult::Ready) return digest.Value();
    RayPath a, b;
    // The cardinal points are recomputed before the numbers and fans are read from the lens. The
    // paths a and b are only handed to that computation; their contents are not folded.
    auto frame = [&] {
        digest.Add(lens.ComputeCardinalPoints(a, b));
        AddLensNumbers(lens, digest);
        AddFans(lens, digest);
    };
    frame();
    const bool stepped = lens.SetFStop(lens.fStop + 0.1f);
    digest.Add(stepped);
    // The exit pupil is recomputed before the next frame because AddFans aims its rays with it. A
    // refused step is recorded as false, and the frame is still folded.
    if (stepped) digest.Add(lens.ComputeExitPupil());
    frame();
    // Focusing acts on the lens as the f-number step left it, so the order of the two is part of
    // what the digest records. A failure is folded and does not stop the last frame.
    digest.Add(lens.Focus(1000.0f));
    frame();
    return digest.Value();
}

struct Recorded {
    const char* file;  // relative to the source tree
    std::uint64_t digest;
};

// Only files listed here are checked; a new lens needs its own row. Changing what is folded, or in
// which order, invalidates the whole table, not single rows.
const Recorded kRecorded[] = {
    {"lenses/achromat_100mm_f7_fraunhofer.lens", 0xdde10b410b099947ull},
    {"lenses/angenieux_100mm_f1_US2701982.lens", 0x5eb36f679edcac63ull},
    {"lenses/camera_31mm_f2.1_US8427765.lens", 0x31a1a82306e4a870ull},
    {"lenses/fisheye_16mm_f2.8_US4256373.lens", 0x2d4a613548a13d90ull},
    {"lenses/flektagon_100mm_f2.8_DE953471.lens", 0x0988630c2df504ebull},
    {"lenses/heliar_254mm_f5.lens", 0x75f5adefa04f52f5ull},
    {"lenses/micro_nikkor_200mm_f4_US5402268.lens", 0x256a0be4b7d17f60ull},
    {"lenses/nikkor_300mm_f2_US4732459.lens", 0x315c92c4f9bf37aeull},
    {"lenses/nikkor_600mm_f5.6_US4113357.lens", 0x31f056f602f4c313ull},
    {"lenses/nikkor_85mm_f1.4_US4396256.lens", 0x11a906e448fb9e75ull},
    {"lenses/primoplan_100mm_f1.5_DE1387593.lens", 0x1c79d87da2467954ull},
    {"tests/fixtures/f_number_1_passes.lens", 0xe487112cd8d54ebaull},
    {"tests/fixtures/f_number_just_below_2.lens", 0x34b298e051277191ull},
    {"tests/fixtures/f_number_unreachable.lens", 0x504223834a5c18fcull},
    {"tests/fixtures/five_rows.lens", 0x669c002d043b7290ull},
    {"tests/fixtures/four_aspheres_85mm.lens", 0xac1925de1c7e777cull},
    {"tests/fixtures/four_rows.lens", 0x4d25767f9dce13f5ull},
    {"tests/fixtures/front_element_vignetting.lens", 0x7c4f5ca63d5a5fa0ull},
    {"tests/fixtures/gl_aperture_200mm.lens", 0xf6cef89b19afa9a4ull},
    {"tests/fixtures/gl_aperture_40mm.lens", 0x62dcca7a35c77c2aull},
    {"tests/fixtures/gl_no_stop.lens", 0x5100502168eb3986ull},
    {"tests/fixtures/glued_header.lens", 0x4d25767f9dce13f5ull},
    {"tests/fixtures/hostile/all_air.lens", 0x8854bb6279f9e9b1ull},
    {"tests/fixtures/hostile/all_stops.lens", 0xcc7d7cd52f2fe555ull},
    {"tests/fixtures/hostile/asphere_beyond_float_term.lens", 0x4d25767f9dce13f5ull},
    {"tests/fixtures/hostile/asphere_flat_base.lens", 0x2511de4fbfc63426ull},
    {"tests/fixtures/hostile/asphere_huge_terms.lens", 0xb49dd126b0b60aa5ull},
    {"tests/fixtures/hostile/asphere_hyperbolic.lens", 0x72b34dfa3746ae09ull},
    {"tests/fixtures/hostile/asphere_nan_conic.lens", 0x4d25767f9dce13f5ull},
    {"tests/fixtures/hostile/asphere_not_a_number.lens", 0x4d25767f9dce13f5ull},
    {"tests/fixtures/hostile/asphere_on_stop.lens", 0x4d25767f9dce13f5ull},
    {"tests/fixtures/hostile/asphere_row_missing.lens", 0x4d25767f9dce13f5ull},
    {"tests/fixtures/hostile/asphere_row_zero.lens", 0x4d25767f9dce13f5ull},
    {"tests/fixtures/hostile/asphere_small_domain.lens", 0xba407e126a7309eeull},
    {"tests/fixtures/hostile/asphere_too_many_terms.lens", 0x4d25767f9dce13f5ull},
    {"tests/fixtures/hostile/asphere_twice.lens", 0x4d25767f9dce13f5ull},
    {"tests/fixtures/hostile/beyond_float_aperture.lens", 0xfd8f795d92f87903ull},
    {"tests/fixtures/hostile/beyond_float_radius.lens", 0x86fe7517b596a00cull},
    {"tests/fixtures/hostile/beyond_float_thickness.lens", 0x6af0a6983533e3f0ull},
    {"tests/fixtures/hostile/denormal_thickness.lens", 0x14149706dfb7617dull},
    {"tests/fixtures/hostile/inf_aperture.lens", 0xda9085bf015839bdull},
    {"tests/fixtures/hostile/inf_index.lens", 0x519d99f7f92c5539ull},
    {"tests/fixtures/hostile/inf_radius.lens", 0x4169497c0ae4be68ull},
    {"tests/fixtures/hostile/minus_inf_radius.lens", 0x6883af2805a63884ull},
    {"tests/fixtures/hostile/minus_inf_thickness.lens", 0x5d3b8d07e0880511ull},
    {"tests/fixtures/hostile/nan_aperture.lens", 0x5bc84a1e10bc396dull},
    {"tests/fixtures/hostile/nan_index.lens", 0xb49455c72f0cc82aull},
    {"tests/fixtures/hostile/nan_radius.lens", 0x544792eec46f98a0ull},
    {"tests/fixtures/hostile/nan_stop_aperture.lens", 0x16e4111551fdcfd6ull},
    {"tests/fixtures/hostile/nan_thickness.lens", 0xc942081a955e7ab0ull},
    {"tests/fixtures/hostile/negative_aperture.lens", 0x02500a07822393aaull},
    {"tests/fixtures/hostile/negative_index.lens", 0x6b120581ece37b1cull},
    {"tests/fixtures/hostile/negative_stop_aperture.lens", 0xfaffcf824f81feaaull},
    {"tests/fixtures/hostile/negative_thickness.lens", 0x95fa0f4daefdc4e6ull},
    {"tests/fixtures/hostile/no_f_number_passes.lens", 0x0c8ff6dae2f5028cull},
    {"tests/fixtures/hostile/no_stop.lens", 0x645c6c7febaab706ull},
    {"tests/fixtures/hostile/nul_bytes.lens", 0x20b62c4b56153627ull},
    {"tests/fixtures/hostile/only_nul_bytes.lens", 0x4d25767f9dce13f5ull},
    {"tests/fixtures/hostile/radius_below_half_aperture.lens", 0x1e486c9ccba47314ull},
    {"tests/fixtures/hostile/radius_zero_surface.lens", 0x03ebbdbac2b5adb5ull},
    {"tests/fixtures/hostile/stop_first_row.lens", 0xfc5f54eb82b69054ull},
    {"tests/fixtures/hostile/stop_in_rear_focal_plane.lens", 0x76a16f8497909321ull},
    {"tests/fixtures/hostile/stop_last_row.lens", 0x91e15653981c405aull},
    {"tests/fixtures/hostile/tiny_apertures.lens", 0x725701b17e54249eull},
    {"tests/fixtures/hostile/two_stops.lens", 0x347c67f0ef1b8bfbull},
    {"tests/fixtures/hostile/weak_power.lens", 0xcd5f888887310d05ull},
    {"tests/fixtures/hostile/zero_aperture.lens", 0x3e53d539c987bd76ull},
    {"tests/fixtures/hostile/zero_stop_aperture.lens", 0xd49b2375225c53b5ull},
    {"tests/fixtures/hostile/zero_thickness.lens", 0xc2d78a34169107e9ull},
    {"tests/fixtures/hyperbolic_plano_convex.lens", 0xbefbc0d73d4b887eull},
    {"tests/fixtures/negative_front_spreads_test_rays.lens", 0x435957c674faa0c2ull},
    {"tests/fixtures/no_aperture_stop.lens", 0xfce397a740b37496ull},
    {"tests/fixtures/plano_convex_f10.lens", 0x368acb03cbd159c0ull},
    {"tests/fixtures/spherical_plano_convex.lens", 0x7202a015adb78d27ull},
    {"tests/fixtures/stop_behind_the_lens.lens", 0xda62bc7624cd4884ull},
    {"tests/fixtures/stop_beyond_rear_focal_length.lens", 0x06ba36e15a9d6163ull},
    {"tests/fixtures/stop_inside_rear_focal_length.lens", 0x0e1ac54a9795b02aull},
    {"tests/fixtures/symmetric_biconvex_pair.lens", 0x19d86118e47c00d7ull},
    {"tests/fixtures/thin_lens_stop_in_contact.lens", 0xe2eace6556446af6ull},
};

}  // namespace

// A failure prints the file's row of the table as it now comes out.
TEST(FloatTraceBits, EveryLensTracesBitForBitAsRecorded) {
    for (const Recorded& r : kRecorded) {
        const std::uint64_t digest = LensDigest(SourcePath(r.file));
        // EXPECT lets the loop go on, so one run reports every file that differs. The width
        // applies only to the next item and must stay directly before the digest; with the zero
        // fill it keeps leading zeros, as in 0x06ba36e15a9d6163.
        EXPECT_EQ(digest, r.digest) << "now:    {\"" << r.file << "\", 0x" << std::hex
                                    << std::setw(16) << std::setfill('0') << digest << "ull},";
    }
}
