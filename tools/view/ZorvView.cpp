// zorv-view: shows a mesh file lit and in the colours of its materials, framed by its bounds, in an
// X11 window (drag to orbit, wheel to zoom) or headless into image files for thumbnails.
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <limits.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <dlfcn.h>
#include <link.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include "Zorv.h"
#include "ZorvDataStream.h"
#include "ZorvImage.h"
#include "ZorvLight.h"
#include "ZorvMeshManager.h"
#include "ZorvMeshSerializer.h"
#include "ZorvPixelBox.h"
#include "ZorvRenderOperation.h"
#include "ZorvSubMesh.h"
#include "ZorvTexture.h"
#include "ZorvTextureManager.h"
#include "ZorvToolSupport.h"
#include "ZorvVertexIndexData.h"
#include "ZorvViewMaterials.h"
#include "ZorvViewport.h"

using namespace Zorv;
using namespace Zorv::Tools;
namespace fs = std::filesystem;

namespace {

// Draws one mesh through the GL render system, either in an X11 window or headless into image
// files. The arguments become an Options, the materials are read, the engine and its window are
// started, the mesh is imported, and a Viewer then picks a pass and texture for each sub-mesh once
// and reuses them for every frame. Both modes share the same draw and orbit camera: headless mode
// steps the yaw per frame, while in a window the mouse moves it. A frame is saved from the back
// buffer, so saving has to come after drawing and before the buffers are swapped.
const char* const kUsage =
    "usage: zorv-view FILE.mesh [--material-file F] [--output OUT.png] [--size WxH] [--turntable N]\n"
    "                 [--window] [--frames N] [--plugins FILE]\n"
    "\n"
    "Draws the mesh lit by a light over the camera's shoulder, in the colours of its materials, with\n"
    "the camera framing its bounds.\n"
    "  --output OUT.png  render headless and write the frame (any image format the engine writes)\n"
    "  --turntable N     with --output: N frames around the mesh, written as OUT_000.png, OUT_001.png, ...\n"
    "  --size WxH        the frame size (default 800x600 in a window, 512x512 for --output)\n"
    "  --window          open an X11 window even with --output (the last frame is written)\n"
    "  --frames N        close the window after N frames (for scripts)\n"
    "  --material-file F the material script with the mesh's materials (default: FILE.material beside\n"
    "                    the mesh, when there is one); materials not found are drawn grey\n"
    "  --plugins FILE    the plug-in list naming the GL render system (default: beside the viewer in\n"
    "                    the build tree, share/zorv/zorv-view_plugins.cfg of the prefix once installed)\n"
    "In the window: drag with the left button to orbit, turn the wheel to zoom, q or Escape quits.\n"
    "The viewer reads the first pass of each material itself (colours, blending, depth writing,\n"
    "culling, the first texture, found beside the material file) until the engine's material\n"
    "scripts are compiled; a texture that cannot be loaded is named in a log line and drawn as a\n"
    "magenta checker.\n";

// The running program's folder, without a trailing slash: /opt/bin/zorv-view gives /opt/bin.
// readlink does not terminate the buffer, so the string is built from the returned length. On
// failure the current folder stands in.
String executableFolder() {
    char buf[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0) return ".";
    const String path(buf, static_cast<size_t>(n));
    return path.substr(0, path.find_last_of('/'));
}

/// A right-handed perspective projection with depth mapped to -1..1.
Matrix4 perspective(Real fovY, Real aspect, Real nearDist, Real farDist) {
    // Half the height and half the width of the near plane. With a 90 degree fovY and nearDist 1,
    // t is 1 and m[1][1] is 1; an aspect of 2 makes r 2 and m[0][0] 0.5, which fits twice the
    // width into the same range.
    const Real t = std::tan(fovY / 2) * nearDist, r = t * aspect;
    Matrix4 m = Matrix4::ZERO;
    m[0][0] = nearDist / r;
    m[1][1] = nearDist / t;
    // With near 1 and far 3 this row is -2 and -3. A point at z = -1 gives -1 over w = 1, so -1; a
    // point at z = -3 gives 3 over w = 3, so 1.
    m[2][2] = -(farDist + nearDist) / (farDist - nearDist);
    m[2][3] = -2 * farDist * nearDist / (farDist - nearDist);
    // Makes w equal to -z, the distance in front of a camera that looks down its negative z axis.
    m[3][2] = -1;
    return m;
}

/// Orbits a target: yaw around the vertical, pitch above the horizon, at a distance.
struct OrbitCamera {
    Vector3 target;
    Real distance = 1;
    Real yaw = 0.6f;
    Real pitch = 0.35f;

    // Yaw 0 and pitch 0 put the eye straight along +z from the target; a positive pitch raises it.
    Vector3 eye() const {
        return target + Vector3(std::sin(yaw) * std::cos(pitch), std::sin(pitch), std::cos(yaw) * std::cos(pitch)) *
                            distance;
    }
    // World-to-camera matrix. The three axes are also handed back, because draw places the light
    // relative to them.
    Matrix4 view(Vector3& right, Vector3& up, Vector3& forward) const {
        const Vector3 e = eye();
        forward = (target - e).normalisedCopy();
        // The cross product vanishes when forward is vertical, which would leave no usable right
        // axis. The pitch limit in handleInput keeps the camera short of that.
        right = forward.crossProduct(Vector3::UNIT_Y).normalisedCopy();
        up = right.crossProduct(forward);
        Matrix4 m = Matrix4::IDENTITY;
        // The third row is -forward since the camera looks down negative z, matching perspective.
        const Vector3 rows[3] = {right, up, -forward};
        for (int i = 0; i < 3; ++i) {
            m[i][0] = rows[i].x;
            m[i][1] = rows[i].y;
            m[i][2] = rows[i].z;
            // Moves the eye to the origin: each axis is offset by the eye's own coordinate along
            // it.
            m[i][3] = -rows[i].dotProduct(e);
        }
        return m;
    }
};

// What the command line asked for. Zero and the empty string mean "not given": main fills in the
// size, the plug-in list and, if a file exists beside the mesh, the material file. A turntable of
// 0 means a single frame, and frames of 0 means no limit.
struct Options {
    String mesh;
    String materialFile;
    String output;
    String plugins;
    unsigned width = 0, height = 0;
    unsigned turntable = 0;
    unsigned frames = 0;
    bool window = false;
};

// Draws one mesh from an orbiting camera. The render system, viewport and mesh are held as plain
// pointers and must outlive this object. mPasses and mTextures are indexed by sub-mesh and filled
// only in the constructor, so the mesh must not gain sub-meshes afterwards.
class Viewer {
public:
    Viewer(RenderSystem* rs, Viewport* vp, Mesh* mesh, const std::map<String, ViewPass>& materials)
        : mRs(rs), mVp(vp), mMesh(mesh) {
        const AxisAlignedBox& box = mesh->getBounds();
        const Real fov = Math::PI / 4;
        // Bounds that are not finite give no size to frame, so a box of half-size 1 around the
        // origin is assumed.
        const Vector3 half = box.isFinite() ? (box.getMaximum() - box.getMinimum()) * 0.5f : Vector3(1, 1, 1);
        // A mesh whose bounds are a single point would have radius 0, and with it a camera
        // distance and depth range of 0.
        mRadius = std::max(half.length(), Real(1e-3));
        mCamera.target = box.isFinite() ? box.getCenter() : Vector3::ZERO;
        // The distance at which a sphere of this radius just touches the edges of the view angle,
        // plus 5 percent. At 45 degrees that is radius / sin(22.5 degrees) * 1.05, about 2.74
        // times the radius.
        mCamera.distance = mRadius / std::sin(fov / 2) * 1.05f;
        mFov = fov;
        for (unsigned short i = 0; i < mesh->getNumSubMeshes(); ++i) {
            const String& name = mesh->getSubMesh(i)->getMaterialName();
            auto found = materials.find(name);
            if (found == materials.end()) {
                log("zorv-view: material " + name + " not found; sub-mesh " + StringConverter::toString(i) +
                    " is drawn grey");
                // A default pass is still pushed, so that the index keeps matching the sub-mesh.
                mPasses.push_back(ViewPass());
            } else {
                mPasses.push_back(found->second);
            }
            // An empty pointer marks a sub-mesh without a texture and keeps this list in step with
            // mPasses. Only the first texture of the pass is used.
            mTextures.push_back(mPasses.back().textures.empty() ? TexturePtr()
                                                                : texture(mPasses.back().textures.front(), name));
        }
        mKey.setType(Light::LT_DIRECTIONAL);
        mKey.setDiffuseColour(ColourValue(0.9f, 0.9f, 0.9f));
        mKey.setSpecularColour(ColourValue(0.6f, 0.6f, 0.6f));
        // The list points at a member of this object, so a copied Viewer would still refer to the
        // light of the one it was copied from.
        mLights.push_back(&mKey);
    }

    OrbitCamera& camera() { return mCamera; }

    void draw() {
        mRs->_setViewport(mVp);
        mRs->_beginFrame();
        mRs->clearFrameBuffer(FBT_COLOUR | FBT_DEPTH, ColourValue(0.18f, 0.2f, 0.24f));
        // The height is held to at least 1 so that a window squeezed to nothing does not divide by
        // zero.
        const Real aspect = Real(mVp->getActualWidth()) / Real(std::max(1, mVp->getActualHeight()));
        // The depth range reaches two radii either side of the target. With radius 1 and distance
        // 2.74 the near plane is 0.74; zoomed in to 1.5 the difference would be -0.5, so 1 percent
        // of the distance, 0.015, is used to keep it positive.
        const Real nearDist = std::max(mCamera.distance - mRadius * 2, mCamera.distance * 0.01f);
        Matrix4 proj;
        // The matrix is built for depth from -1 to 1; the render system turns it into the form it
        // wants before it is set.
        mRs->_convertProjectionMatrix(perspective(mFov, aspect, nearDist, mCamera.distance + mRadius * 2), proj);
        mRs->_setProjectionMatrix(proj);
        Vector3 right, up, forward;
        // Also fills right, up and forward, so it has to run before the light's direction is
        // worked out.
        mRs->_setViewMatrix(mCamera.view(right, up, forward));
        mRs->_setWorldMatrix(Matrix4::IDENTITY);
        // The key light comes from above and to the left of the camera.
        mKey.setDirection((forward - up * 0.6f + right * 0.4f).normalisedCopy());
        mRs->_useLights(mLights, 1);
        mRs->setAmbientLight(0.35f, 0.35f, 0.35f);
        mRs->setShadingType(SO_GOURAUD);
        // Opaque sub-meshes first, then the blended ones over them.
        for (int blendedPass = 0; blendedPass < 2; ++blendedPass) {
            for (unsigned short i = 0; i < mMesh->getNumSubMeshes(); ++i) {
                const ViewPass& p = mPasses[i];
                // Each sub-mesh passes this test in exactly one of the two rounds, in sub-mesh
                // order within the round.
                if (p.blended != (blendedPass == 1)) continue;
                mRs->setLightingEnabled(p.lighting);
                mRs->_setSurfaceParams(p.ambient, p.diffuse, p.specular, p.emissive, p.shininess, p.tracking);
                mRs->_setSceneBlending(p.source, p.dest);
                mRs->_setDepthBufferParams(true, p.depthWrite, CMPF_LESS_EQUAL);
                mRs->_setCullingMode(p.culling);
                if (!mTextures[i].isNull()) {
                    mRs->_setTexture(0, true, mTextures[i]);
                    mRs->_setTextureCoordSet(0, 0);
                    mRs->_setTextureUnitFiltering(0, FO_LINEAR, FO_LINEAR, FO_LINEAR);
                    mRs->_setTextureBlendMode(0, LayerBlendModeEx()); // texture times lit colour
                } else {
                    // Without this the texture set for an earlier sub-mesh would carry over to
                    // this one.
                    mRs->_disableTextureUnitsFrom(0);
                }
                RenderOperation op;
                mMesh->getSubMesh(i)->_getRenderOperation(op, 0);
                // A sub-mesh without vertices is skipped.
                if (op.vertexData && op.vertexData->vertexCount > 0) mRs->_render(op);
            }
        }
        mRs->_endFrame();
    }

private:
    /// The first texture of a pass, from the material file's folder; a checker when it cannot be loaded.
    TexturePtr texture(const String& name, const String& material) {
        try {
            TexturePtr t = TextureManager::getSingleton().load(name, "General");
            // A null result falls through to the checker just as an exception does, but without a
            // log line.
            if (!t.isNull()) return t;
        } catch (const Exception& e) {
            log("zorv-view: texture " + name + " of material " + material + " cannot be loaded (" + e.getDescription() +
                "); a checker stands in");
        }
        // Built on first need and then shared by every sub-mesh whose texture is missing.
        if (mChecker.isNull()) {
            // Magenta and dark grey squares: plainly not part of the model.
            std::vector<uchar> px(8 * 8 * 4);
            for (int y = 0; y < 8; ++y) {
                for (int x = 0; x < 8; ++x) {
                    // Halving the coordinates makes squares of 2 by 2 pixels: in row 0, x = 0 and
                    // 1 are magenta, 2 and 3 grey.
                    const bool on = ((x / 2) + (y / 2)) % 2 == 0;
                    // Four bytes per pixel, row by row: pixel x = 3, y = 1 starts at byte (8 + 3)
                    // * 4 = 44.
                    uchar* p = &px[(y * 8 + x) * 4];
                    p[0] = on ? 255 : 40;
                    p[1] = on ? 0 : 40;
                    p[2] = on ? 255 : 40;
                    p[3] = 255;
                }
            }
            Image img;
            img.loadDynamicImage(px.data(), 8, 8, 1, PF_A8B8G8R8, false);
            mChecker = TextureManager::getSingleton().loadImage("zorv-view/missing-texture", "General", img);
        }
        return mChecker;
    }

    // Needs an existing LogManager, which main creates before the Viewer.
    void log(const String& line) {
        std::cerr << line << "\n";
        LogManager::getSingleton().logMessage(line);
    }

    RenderSystem* mRs;
    Viewport* mVp;
    Mesh* mMesh;
    OrbitCamera mCamera;
    Real mRadius = 1;
    Real mFov = 1;
    std::vector<ViewPass> mPasses;
    std::vector<TexturePtr> mTextures;
    TexturePtr mChecker;
    Light mKey;
    LightList mLights;
};

/// Reads the frame just drawn (before it is presented) and writes it whole or not at all.
void saveFrame(RenderWindow* win, const String& path) {
    const PixelFormat pf = win->suggestPixelFormat();
    // The cast comes first so that the whole product is computed in size_t.
    std::vector<uchar> data(size_t(win->getWidth()) * win->getHeight() * PixelUtil::getNumElemBytes(pf));
    win->copyContentsToMemory(PixelBox(win->getWidth(), win->getHeight(), 1, pf, data.data()),
                              RenderTarget::FRAME_BUFFER_BACK);
    // The codec goes by the extension, so the temporary name keeps it.
    const fs::path target(path);
    // Placed in the target's own folder so that the rename stays within one file system. For
    // out/a.png and process 123 the name is out/a.tmp-123.png.
    const fs::path temp = target.parent_path() / (target.stem().string() + ".tmp-" +
                                                  StringConverter::toString(static_cast<int>(::getpid())) +
                                                  target.extension().string());
    try {
        // A failure while encoding or writing removes the partial file and passes the exception
        // on, leaving an earlier image at path as it was.
        Image().loadDynamicImage(data.data(), win->getWidth(), win->getHeight(), 1, pf, false).save(temp.string());
    } catch (...) {
        std::remove(temp.string().c_str());
        throw;
    }
    // The rename replaces an existing image in one step, so a reader sees either the old file or
    // the complete new one.
    if (std::rename(temp.string().c_str(), path.c_str()) != 0) {
        std::remove(temp.string().c_str());
        ZORV_EXCEPT(Exception::ERR_CANNOT_WRITE_FILE, "cannot write " + path + ": " + std::strerror(errno),
                    "zorv-view");
    }
}

// Puts the frame number before the extension: shots/car.png with frame 7 gives shots/car_007.png.
// Three digits is the minimum width, so frame 1000 gives _1000; parseCount allows at most six
// digits, which fits num.
String turntableName(const String& output, unsigned frame) {
    const fs::path p(output);
    char num[16];
    std::snprintf(num, sizeof num, "_%03u", frame);
    return (p.parent_path() / (p.stem().string() + num + p.extension().string())).string();
}

/// Mouse orbit and zoom, and the keys that quit, from the window's pending X events.
bool handleInput(Display* dpy, ::Window w, OrbitCamera& cam, bool& dragging, int& lastX, int& lastY) {
    XEvent ev;
    // Only these kinds are taken from the queue. XCheckWindowEvent returns at once when none is
    // waiting, so the draw loop is not held up.
    const long mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask;
    while (XCheckWindowEvent(dpy, w, mask, &ev)) {
        if (ev.type == ButtonPress) {
            if (ev.xbutton.button == Button1) {
                // The press position becomes the starting point, so the first motion turns the
                // camera only by the distance moved since the click.
                dragging = true;
                lastX = ev.xbutton.x;
                lastY = ev.xbutton.y;
            } else if (ev.xbutton.button == Button4) {
                // X reports wheel steps as presses of buttons 4 and 5. Multiplying and dividing by
                // the same factor lets opposite steps cancel out, and the distance stays positive.
                cam.distance *= 0.9f;
            } else if (ev.xbutton.button == Button5) {
                cam.distance /= 0.9f;
            }
        } else if (ev.type == ButtonRelease && ev.xbutton.button == Button1) {
            dragging = false;
        } else if (ev.type == MotionNotify && dragging) {
            // One pixel is 0.01 radian, so a drag of 100 pixels turns about 57 degrees. The minus
            // sign moves the eye against the drag, which makes the mesh appear to follow the
            // pointer.
            cam.yaw -= (ev.xmotion.x - lastX) * 0.01f;
            // The limit of 1.5 lies just under a quarter turn, about 1.571, where
            // OrbitCamera::view would lose its right axis.
            cam.pitch = std::max(-1.5f, std::min(1.5f, cam.pitch + (ev.xmotion.y - lastY) * 0.01f));
            lastX = ev.xmotion.x;
            lastY = ev.xmotion.y;
        } else if (ev.type == KeyPress) {
            // Index 0 looks up the key without modifiers, so q also quits with Shift held.
            const KeySym key = XLookupKeysym(&ev.xkey, 0);
            if (key == XK_q || key == XK_Escape) return false;
        }
    }
    return true;
}

#ifdef __SANITIZE_ADDRESS__
// Under AddressSanitizer (the test builds), keeps the plug-in and the GL drivers mapped to the end
// so that LeakSanitizer can name the driver's own leftovers and the tests can suppress them.
void pinLoadedLibraries() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) -> int {
            // The main program is listed with an empty name and is skipped. RTLD_NOLOAD opens only
            // what is already mapped, and RTLD_NODELETE keeps it mapped after later closes, so
            // this must run once the plug-in and drivers are loaded.
            if (info->dlpi_name && info->dlpi_name[0]) dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}
#endif

int usageError(const String& message) {
    std::cerr << "zorv-view: " << message << "\n\n" << kUsage;
    return 2;
}

// Accepts digits only, so signs and spaces are refused. The limit of six digits keeps stoul within
// range: 999999 passes and 1000000 does not. Zero returns false because the options use 0 for "not
// given".
bool parseCount(const char* text, unsigned& out) {
    const String s = text;
    if (s.empty() || s.find_first_not_of("0123456789") != String::npos || s.size() > 6) return false;
    out = static_cast<unsigned>(std::stoul(s));
    return out > 0;
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const String arg = argv[i];
        // Takes the value after an option and advances i, so that the loop does not read it again
        // as an argument. Returns null, with i unchanged, when the option is the last argument.
        auto next = [&](const char* what) -> const char* {
            if (i + 1 >= argc) return nullptr;
            (void)what;
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        } else if (arg == "--material-file" || arg == "--output" || arg == "--plugins") {
            const char* v = next(arg.c_str());
            if (!v) return usageError(arg + " needs a file name");
            (arg == "--material-file" ? o.materialFile : arg == "--output" ? o.output : o.plugins) = v;
        } else if (arg == "--size") {
            const char* v = next("--size");
            // Both numbers must be read: 640x480 gives 2, while 640 alone gives 1 and is refused.
            // Zero is refused too, so that a width of 0 can still mean "not given" below.
            if (!v || std::sscanf(v, "%ux%u", &o.width, &o.height) != 2 || o.width == 0 || o.height == 0 ||
                o.width > 8192 || o.height > 8192) {
                return usageError("--size needs WxH, each 1 to 8192");
            }
        } else if (arg == "--turntable" || arg == "--frames") {
            const char* v = next(arg.c_str());
            if (!v || !parseCount(v, arg == "--turntable" ? o.turntable : o.frames)) {
                return usageError(arg + " needs a positive count");
            }
        } else if (arg == "--window") {
            o.window = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return usageError("unknown option " + arg);
        } else if (o.mesh.empty()) {
            o.mesh = arg;
        } else {
            return usageError("expected one mesh file");
        }
    }
    if (o.mesh.empty()) return usageError("expected a mesh file");
    if (o.turntable && o.output.empty()) return usageError("--turntable needs --output");
    // Has to come before the display check and the default size, which both depend on the final
    // mode.
    if (o.output.empty()) o.window = true;
    if (o.window && !std::getenv("DISPLAY")) {
        std::cerr << "zorv-view: no X display for a window; give --output to render headless\n";
        return 1;
    }
    if (o.width == 0) {
        o.width = o.window ? 800 : 512;
        o.height = o.window ? 600 : 512;
    }
    if (o.materialFile.empty()) {
        // The script zorv-meshimport writes is usually named after the mesh.
        const fs::path beside = fs::path(o.mesh).replace_extension(".material");
        if (fs::exists(beside)) o.materialFile = beside.string();
    }
    if (o.plugins.empty()) {
        // Beside the viewer in the build tree; under share/zorv of the prefix once installed.
        o.plugins = executableFolder() + "/zorv-view_plugins.cfg";
        if (!fs::exists(o.plugins)) o.plugins = executableFolder() + "/../share/zorv/zorv-view_plugins.cfg";
    }

    try {
        std::map<String, ViewPass> materials;
        // Read before the engine starts, so an unreadable material file ends the run before a
        // window opens.
        if (!o.materialFile.empty()) materials = readViewMaterials(readWholeFile(o.materialFile), o.materialFile);

        // Declared before root and so destroyed after it, which keeps logging available while the
        // engine shuts down.
        LogManager logs;
        logs.createLog("zorv-view.log", true, false, true);
        Root root(o.plugins, "", "zorv-view.log");
        RenderSystem* rs = root.getRenderSystemByName("GL Render System");
        if (!rs) {
            std::cerr << "zorv-view: the GL render system plug-in did not load (plug-in list " << o.plugins << ")\n";
            return 1;
        }
        root.setRenderSystem(rs);
        // The options are set before root.initialise, which creates the window from them.
        rs->setConfigOption("Headless", o.window ? "No" : "Yes");
        rs->setConfigOption("Video Mode", StringConverter::toString(o.width) + " x " + StringConverter::toString(o.height));
        rs->setConfigOption("FSAA", "4");
        RenderWindow* win = root.initialise(true, "zorv-view: " + fs::path(o.mesh).filename().string());
        Viewport* vp = win->addViewport(nullptr);
#ifdef __SANITIZE_ADDRESS__
        pinLoadedLibraries();
#endif

        const String bytes = readWholeFile(o.mesh);
        MemoryDataStream* s = new MemoryDataStream(o.mesh, bytes.size(), true, true);
        // The stream gets its own copy of the bytes, as it is a separate buffer from the string.
        std::memcpy(s->getPtr(), bytes.data(), bytes.size());
        DataStreamPtr stream(s);
        MeshPtr mesh = MeshManager::getSingleton().createManual("zorv-view/" + o.mesh, "General");
        // The mesh is filled straight from the stream, so its file need not lie in a registered
        // resource location.
        MeshSerializer().importMesh(stream, mesh.get());

        if (!o.materialFile.empty()) {
            // Texture names in the script are relative to its folder.
            String dir = fs::path(o.materialFile).parent_path().string();
            // A bare file name has an empty parent path, which stands for the current folder. The
            // location must be in place before the Viewer is built, because its constructor loads
            // the textures by name.
            ResourceGroupManager::getSingleton().addResourceLocation(dir.empty() ? "." : dir, "FileSystem", "General");
            // The viewer reads its materials itself (above); the folder is only for the textures.
            ScriptCompilerManager& scm = ScriptCompilerManager::getSingleton();
            // Has to precede initialiseResourceGroup, so that the material scripts in the folder
            // are not compiled there.
            scm.removeTranslatorManager(scm.getBuiltinTranslatorManager());
            ResourceGroupManager::getSingleton().initialiseResourceGroup("General");
        }
        Viewer viewer(rs, vp, mesh.get(), materials);
        if (!o.window) {
            const unsigned frames = o.turntable ? o.turntable : 1;
            const Real startYaw = viewer.camera().yaw;
            for (unsigned f = 0; f < frames; ++f) {
                // Computed from the starting yaw each time, so rounding does not add up. Four
                // frames turn by 0, 90, 180 and 270 degrees; the full turn is left out because it
                // would repeat the first frame.
                viewer.camera().yaw = startYaw + Math::TWO_PI * Real(f) / Real(frames);
                viewer.draw();
                const String path = o.turntable ? turntableName(o.output, f) : o.output;
                saveFrame(win, path);
                win->swapBuffers(false);
                std::cout << "zorv-view: wrote " << path << "\n";
            }
            return 0;
        }

        Display* dpy = nullptr;
        unsigned long handle = 0;
        win->getCustomAttribute("DISPLAY", &dpy);
        win->getCustomAttribute("WINDOW", &handle);
        // Both start out as null and zero, so an attribute that was not filled in is caught here.
        if (!dpy || !handle) {
            std::cerr << "zorv-view: the render system gave no X11 window\n";
            return 1;
        }
        // The window's own events (structure, exposure) stay selected beside the viewer's.
        XSelectInput(dpy, handle,
                     StructureNotifyMask | ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                         KeyPressMask);
        // XSelectInput only queues its request; the flush sends it to the server before the loop
        // starts.
        XFlush(dpy);
        bool dragging = false;
        int lastX = 0, lastY = 0;
        for (unsigned frame = 0; !win->isClosed(); ++frame) {
            // Input is handled before drawing, so each frame already shows the latest drag or
            // zoom.
            if (!handleInput(dpy, handle, viewer.camera(), dragging, lastX, lastY)) break;
            viewer.draw();
            // The frame number starts at 0: with a limit of 3 the last frame is number 2. A limit
            // of 0 never makes this true.
            const bool last = o.frames && frame + 1 >= o.frames;
            if (last && !o.output.empty()) saveFrame(win, o.output);
            win->swapBuffers(true);
            if (last) break;
            // The pause keeps the loop to fewer than about 100 rounds a second, even if the swap
            // returns at once.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!o.output.empty() && o.frames) std::cout << "zorv-view: wrote " << o.output << "\n";
        return 0;
    } catch (const Exception& e) {
        std::cerr << "zorv-view: " << e.getDescription() << "\n";
        return 1;
    }
}
