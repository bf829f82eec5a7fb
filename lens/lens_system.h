#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "dispersion/medium_dispersion.h"
#include "geometry/point.h"
#include "geometry/ray.h"
#include "lens/lens_element.h"
#include "trace/ray_path.h"

// The lens: its elements and the first-order quantities derived from them. After loading,
// `elements` runs from the image side (rearmost surface) to the object side (front surface at
// z = 0). Operations that reverse the list or switch elements off restore both before they
// return. All positions are absolute z in mm.
struct LensSystem {
    std::vector<LensElement> elements;
    float frontFocalZ = 0.0f;      // F
    float rearFocalZ = 0.0f;       // F'
    float frontPrincipalZ = 0.0f;  // P
    float rearPrincipalZ = 0.0f;   // P'
    Point exitPupil;               // upper rim: y is the (signed) radius, z the position
    float fStop = 1.0f;
    float maxFStop = 0.0f;
    float minFStop = 0.0f;
    float imageZ = 0.0f;
    float objectDistance = 100000.0f;
    // Why the last Load failed when one of the file's asphere, glass, abbe or padding lines was
    // at fault (one line, for the message after "Cannot open the lens file"); empty after any
    // other outcome.
    std::string loadError;
    // The dispersion of the medium behind each file row (index 0 is row 1, the front row), from
    // the file's glass and abbe lines (lens/glass_line.h); empty when the file has none. The
    // index column is the d-line index whatever these say.
    std::vector<MediumDispersion> rowDispersion;

    // --- The element list -------------------------------------------------------------------

    // Reads a lens description file into `elements` (positions accumulated, stop flagged, list
    // reversed to run from the image side). Returns false when the file cannot be opened
    // (elements untouched), when a row is four zeros (rows read so far kept, in file order),
    // when fewer than 5 rows were read, when reading failed part-way (a directory, say), or when
    // an asphere, glass, abbe or padding line is malformed or cannot be applied to the row it
    // names (loadError says which). Asphere lines give their rows' surfaces a conic and
    // polynomial terms, glass and abbe lines fill rowDispersion, padding lines mark rows that are
    // not drawn (lens/lens_table.h). Derived fields are not touched.
    bool Load(const char* path);

    // The same for a lens description read from a stream (a lens converted in memory, say),
    // with the same results; the file-opening case aside, elements are replaced.
    bool Load(std::istream& in);

    // Reverses the list and reassigns every refractiveIndex for the new direction of travel:
    // each surface takes the index of the medium up to the next surface (stops looked past),
    // the last surface air's 1.0; stops keep their 0. Two reversals give back the list.
    void Reverse();

    // The first element flagged as the stop, or nullptr when there is none.
    LensElement* ApertureStop();
    const LensElement* ApertureStop() const;

    // The largest aperture of all elements, the stop included; 0 for an empty list.
    float MaxAperture() const;

    // --- Exact tracing ------------------------------------------------------------------------

    // Traces the ray through the enabled elements in list order, starting in the medium of index
    // startIndex (air unless the ray starts inside the lens, as a ray from a stop in glass does).
    // Appends the start, each refraction point, and on success an extension point past the last
    // surface (or, when the stop blocks the ray, the point on the stop's plane). On success
    // writes out (the ray leaving the last refracting surface, with the input's tMin, tMax, aux).
    bool Trace(Ray ray, Ray& out, RayPath& path, float startIndex = 1.0f) const;

    // --- Paraxial analysis ------------------------------------------------------------------

    // Carries a ray from the image side through the thick-lens model given by F, P and P':
    // to the nearer principal plane, across to the other, then toward the conjugate point of
    // its origin. Appends origin, the two principal-plane points and the conjugate point; writes
    // out's origin and unit direction only. Always true; same signature as Trace.
    bool TraceThick(Ray ray, Ray& out, RayPath& path) const;

    // The two axis-parallel test rays: objectSideRay in front of the lens at height +h
    // travelling along -z, imageSideRay behind it at -h along +z, h being an eighth of the
    // smallest aperture. The list must be in its stored order and not empty.
    void MakeTestRays(Ray& objectSideRay, Ray& imageSideRay) const;

    // F, F', P, P' of the enabled elements, from the two test rays traced exactly; the ray from
    // the object side starts in the medium of index objectSideIndex (air unless a group inside
    // the lens is measured, as for the exit pupil of a stop in glass). Returns false, writing
    // none of the four fields, when either trace fails or the list is empty. The paths receive
    // the traces' points and may be the same list.
    bool ComputeCardinalPoints(RayPath& imageSidePath, RayPath& objectSidePath,
                               float objectSideIndex = 1.0f);

    // Inverts `enabled` of every element in front of the stop (the object-side group).
    void ToggleObjectSideGroup();

    // Images the stop through the image-side group into exitPupil, by the group's cardinal
    // points (its object side in the medium the stop sits in). A group that gives no finite
    // focal points (nothing with power behind the stop) images the stop by a near-axis ray
    // instead: with no surface behind it at all the stop is its own exit pupil. Leaves the
    // group's cardinal points in the four cardinal-point fields. False, with exitPupil
    // untouched, when there is no stop or the group's cardinal points cannot be found.
    bool ComputeExitPupil();

    // Images the stop through the object-side group into entrancePupil (x 0, y the signed
    // radius, z the position): the stop as seen from the object, found with a near-axis ray
    // through the stop's centre (paraxial/near_axis_pupil.h); the stop itself when no element
    // lies in front of it. Leaves every flag, the element order and every field as they were.
    // False, writing nothing, when there is no stop, the ray is blocked, or it gives no finite
    // image.
    bool ComputeEntrancePupil(Point& entrancePupil);

    // Finds the image plane of an axial object at z = distance (clamped to 100000) and stores
    // imageZ and objectDistance. False, changing nothing, for a negative distance or a failed
    // trace. Reads frontFocalZ as it stands.
    bool Focus(float distance);

    // Sizes the stop so that the lens works at f-number n. False when n < minFStop (nothing
    // changes), when there is no stop (nothing changes), or when the marginal ray is blocked
    // (fStop becomes n, the stop keeps its diameter). Reads rearFocalZ as it stands.
    bool SetFStop(float n);

    // Searches f-numbers upward from 1 in float steps of 0.01 up to maxFStop (22) for the first
    // one SetFStop accepts, and makes it minFStop.
    void FindMinFStop();

    // --- Colour (dispersion/) ----------------------------------------------------------------

    // Replaces the contents of `rows` with the file rows, 1 at the front, whose medium is glass
    // of unknown dispersion: a row with an index other than air's 1 and no glass or abbe line,
    // not the stop and not the last surface (behind which lies air whatever the file says).
    void RowsWithoutDispersion(std::vector<int>& rows) const;

    // Makes `out` this lens at wavelengthNm (nm): the same elements, flags and fields, with each
    // medium's index at that wavelength (rounded to a float, as the loader rounds the column),
    // which at the d-line (kDLineNm) is exactly the file's column; air stays 1. Reuses out's
    // storage. False, with out unchanged, when a glass row's dispersion is unknown (at any other
    // wavelength than d) or its formula gives no index there.
    bool AtWavelength(double wavelengthNm, LensSystem& out) const;

    // Makes `out` this lens at wavelengthNm and readies it as the d-line lens stands after an
    // f-number change and a redisplay: the exit pupil of the stop as now sized, then the whole
    // lens's cardinal points, then imageZ, the image plane of the object focused at
    // objectDistance (Focus's two-ray construction, with real rays at the test height). So out's
    // cardinal points, exit pupil and imageZ are that wavelength's; at the d-line they are what
    // a frame recomputes for this lens, so that shifts taken against the lens prepared at d are
    // 0 there (this lens's own imageZ may predate its stop's last sizing). False when
    // AtWavelength fails (out unchanged) or any step fails (out then holds what the steps before
    // it left).
    bool PrepareAtWavelength(double wavelengthNm, LensSystem& out) const;

    // --- Drawing ------------------------------------------------------------------------------

    // Draws the lens cross-section and its marks in world coordinates (z, y) with the current
    // GL projection, then the marks' labels, each 20 pixels below its mark (the frame itself
    // lays its labels out: view/frame_drawing.h). inv is the reciprocal of the zoom. Draws
    // nothing for segments < 1.
    void Draw(int segments, float inv);
};

std::ostream& operator<<(std::ostream& os, const LensSystem& lens);
