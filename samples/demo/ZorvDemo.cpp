// Zorv demo: starts the engine from a plug-in list, picks a render system (the OpenGL one when
// it is available, else the null one), loads the meshes, materials and textures of media/,
// places them as entities lit by a sun and a lamp, runs a few frames through frame listeners
// and writes the window's last frame to an image file (PNG by default).
//
//   zorv-demo [--render-system NAME] [--frames N] [--output FILE.png|.ppm] [--media FOLDER]
//             [--compositor NAME]  (a compositor of media/zorv.compositor: greyscale, invert, blur,
//                                   bloom, outline, or any compositor's full name)
//             [--stats]            (the frame-statistics overlay of media/zorv_stats.overlay)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits.h>
#include <unistd.h>
#include <vector>

#include "Zorv.h"
#include "ZorvCompositorInstance.h"
#include "ZorvCompositorManager.h"
#include "ZorvCamera.h"
#include "ZorvColourValue.h"
#include "ZorvEntity.h"
#include "ZorvImage.h"
#include "ZorvLight.h"
#include "ZorvMaterial.h"
#include "ZorvMaterialManager.h"
#include "ZorvOverlay.h"
#include "ZorvOverlayElement.h"
#include "ZorvOverlayManager.h"
#include "ZorvPass.h"
#include "ZorvPixelBox.h"
#include "ZorvResourceGroupManager.h"
#include "ZorvSceneNode.h"
#include "ZorvTechnique.h"
#include "ZorvTextureUnitState.h"
#include "ZorvViewport.h"

namespace {

// Reports each frame, turns the spinner node and ends the run: the countdown in frameEnded is what
// limits the number of frames.
class FramePrinter : public Zorv::FrameListener {
public:
    FramePrinter(int frames, Zorv::SceneNode* spinner) : mFramesLeft(frames), mSpinner(spinner) {}
    bool frameStarted(const Zorv::FrameEvent& evt) override {
        // The counter is raised before printing, so frames are numbered from 1 and frameEnded
        // prints the same number.
        std::printf("frame %d started: %.4f s since last frame, %.4f s since last event\n", ++mFrame,
                    evt.timeSinceLastFrame, evt.timeSinceLastEvent);
        // Seconds are used directly as radians, so the node turns one radian per second at any
        // frame rate; a frame of 0.02 s turns it by 0.02 radians.
        mSpinner->yaw(Zorv::Radian(evt.timeSinceLastFrame));
        return true;
    }
    bool frameEnded(const Zorv::FrameEvent& evt) override {
        std::printf("frame %d ended:   %.4f s since last frame end\n", mFrame, evt.timeSinceLastFrame);
        // Returns false once the last wanted frame is done. With 5 frames the counter goes 4, 3,
        // 2, 1 and then 0, which ends the run after the fifth.
        return --mFramesLeft > 0;
    }

private:
    int mFrame = 0;
    int mFramesLeft;
    Zorv::SceneNode* mSpinner;
};

// Collects log messages as copies, so that main can print them after the log itself is gone.
class LogEcho : public Zorv::LogListener {
public:
    void messageLogged(const Zorv::String& message, Zorv::LogMessageLevel, bool, const Zorv::String&) override {
        lines.push_back(message);
    }
    Zorv::StringVector lines;
};

// Writes the window's statistics of the last frame into the statistics overlay's captions.
class StatsWriter : public Zorv::FrameListener {
public:
    explicit StatsWriter(Zorv::RenderTarget* target) : mTarget(target) {}
    bool frameStarted(const Zorv::FrameEvent& evt) override {
        // The window averages over whole seconds; a short run shows the last frame's own rate.
        float rate = mTarget->getLastFPS();
        // A last frame of 0.02 s gives 50.0. When both values are zero the rate stays as reported,
        // which avoids a division by zero.
        if (rate <= 0 && evt.timeSinceLastFrame > 0) rate = 1.0f / evt.timeSinceLastFrame;
        char fps[32];
        std::snprintf(fps, sizeof(fps), "%.1f", rate);
        set("Zorv/Stats/FPS", Zorv::String("FPS: ") + fps);
        set("Zorv/Stats/Triangles", "Triangles: " + std::to_string(mTarget->getTriangleCount()));
        set("Zorv/Stats/Batches", "Batches: " + std::to_string(mTarget->getBatchCount()));
        return true;
    }

private:
    // An element missing from the overlay script is passed over, so an overlay with fewer captions
    // still works.
    static void set(const Zorv::String& element, const Zorv::String& text) {
        Zorv::OverlayManager& om = Zorv::OverlayManager::getSingleton();
        if (om.hasOverlayElement(element)) om.getOverlayElement(element)->setCaption(text);
    }
    Zorv::RenderTarget* mTarget;
};

// Finds the folder of the running program through Linux's /proc, whatever the working directory
// is. Falls back to "." when the link can't be read.
Zorv::String executableFolder() {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0) return ".";
    // readlink writes no terminating zero, so the string is built from the returned length.
    Zorv::String path(buf, static_cast<size_t>(n));
    return path.substr(0, path.find_last_of('/'));
}

// Reads the target back and saves it through the image codecs (the extension picks the format;
// ".ppm" is written by hand, as the codecs may not offer it).
void writeImage(const Zorv::String& file, Zorv::RenderTarget* target) {
    const unsigned int w = target->getWidth(), h = target->getHeight();
    // PF_B8G8R8 keeps the red byte first in memory on little-endian machines.
    std::vector<unsigned char> pixels(size_t(w) * h * 3);
    // Three bytes per pixel with no padding between rows, which is the layout both the PPM branch
    // and the centre pixel lookup below count on.
    Zorv::PixelBox box(w, h, 1, Zorv::PF_B8G8R8, pixels.data());
    target->copyContentsToMemory(box);
    // The length test keeps size() - 4 from wrapping round on short names. The comparison is
    // case-sensitive, so ".PPM" goes to the codecs.
    if (file.size() > 4 && file.compare(file.size() - 4, 4, ".ppm") == 0) {
        std::ofstream out(file.c_str(), std::ios::binary);
        // A binary PPM is this short header (size, then the largest value) followed by the raw
        // rows, red byte first, so the pixels can be written unchanged.
        out << "P6\n" << w << ' ' << h << "\n255\n";
        out.write(reinterpret_cast<const char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
        // A stream that failed to open stays failed, so this one test covers the open as well as
        // the writes.
        if (!out) throw std::runtime_error("cannot write " + file);
    } else {
        Zorv::Image image;
        image.loadDynamicImage(pixels.data(), w, h, Zorv::PF_B8G8R8);
        image.save(file);
    }
    // Row h/2, column w/2, three bytes each: for 800x600 that is (300 * 800 + 400) * 3 = 721200.
    // The printed colour gives a quick check that something was drawn.
    const unsigned char* c = &pixels[(size_t(h / 2) * w + w / 2) * 3];
    std::printf("wrote %s (%ux%u), centre pixel %u %u %u\n", file.c_str(), w, h, c[0], c[1], c[2]);
}

// The media materials come from the scripts of media/ when its group is initialised; only when
// a script is missing does the demo make the same materials in code.
void ensureMaterial(const Zorv::String& name, const Zorv::ColourValue& diffuse, const Zorv::ColourValue& specular,
                    Zorv::Real shininess, const Zorv::String& texture) {
    Zorv::MaterialManager& mm = Zorv::MaterialManager::getSingleton();
    // A material that came from a script wins and is left untouched.
    if (mm.resourceExists(name)) return;
    Zorv::MaterialPtr m = mm.create(name, "General").staticCast<Zorv::Material>();
    // A new material may or may not arrive with a technique and a pass, so each is added only when
    // there is none; index 0 is then valid.
    if (m->getNumTechniques() == 0) m->createTechnique();
    Zorv::Technique* t = m->getTechnique(0);
    if (t->getNumPasses() == 0) t->createPass();
    Zorv::Pass* p = t->getPass(0);
    // Ambient takes the diffuse colour too, so unlit sides keep the material's hue under the
    // scene's ambient light.
    p->setAmbient(diffuse);
    p->setDiffuse(diffuse);
    p->setSpecular(specular);
    p->setShininess(shininess);
    if (!texture.empty()) p->createTextureUnitState(texture);
    std::printf("material %s made in code\n", name.c_str());
}

// Applies a compositor to the viewport: by its full name, or by the last part of it ("bloom"
// finds "Zorv/Bloom"), ignoring case.
void applyCompositor(Zorv::Viewport* vp, const Zorv::String& name) {
    Zorv::CompositorManager& cm = Zorv::CompositorManager::getSingleton();
    // An exact name is preferred, and an empty string stands for "not found yet". The loop tests
    // that first, so it doesn't run after an exact hit and stops at the first match otherwise.
    Zorv::String found = cm.resourceExists(name) ? name : Zorv::String();
    for (auto it = cm.getResourceIterator(); found.empty() && it.hasMoreElements();) {
        const Zorv::String full = it.getNext()->getName();
        // For a name without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the
        // whole name is compared.
        const Zorv::String last = full.substr(full.find_last_of('/') + 1);
        if (Zorv::StringUtil::match(last, name, false)) found = full;
    }
    if (found.empty()) throw std::runtime_error("no compositor named '" + name + "'");
    Zorv::CompositorInstance* instance = cm.addCompositor(vp, found);
    if (!instance) throw std::runtime_error("compositor '" + found + "' has no technique this render system supports");
    instance->setEnabled(true);
    std::printf("compositor %s applied\n", found.c_str());
}

} // namespace

// Returns 0 after a full run, 1 when the engine or the demo throws, and 2 for a bad command line.
int main(int argc, char** argv) {
    Zorv::String wanted, output = "zorv-demo.png", media = ZORV_DEMO_MEDIA_DIR, compositor;
    int frames = 5;
    bool stats = false;
    for (int i = 1; i < argc; ++i) {
        // Handled before the others because it takes no value; the code below would otherwise
        // swallow the next argument.
        if (!std::strcmp(argv[i], "--stats")) {
            stats = true;
            continue;
        }
        // Steps on to the value, so the option's name is at argv[i - 1] from here on. An option at
        // the very end has no value, leaves this null and falls through to the usage text.
        const char* value = i + 1 < argc ? argv[++i] : nullptr;
        // For --frames, atoi gives 0 for text that is no number, and the max turns that into one
        // frame.
        if (value && !std::strcmp(argv[i - 1], "--render-system")) wanted = value;
        else if (value && !std::strcmp(argv[i - 1], "--frames")) frames = std::max(1, std::atoi(value));
        else if (value && !std::strcmp(argv[i - 1], "--output")) output = value;
        else if (value && !std::strcmp(argv[i - 1], "--media")) media = value;
        else if (value && !std::strcmp(argv[i - 1], "--compositor")) compositor = value;
        else {
            std::fprintf(stderr,
                         "usage: %s [--render-system NAME] [--frames N] [--output FILE.png|.ppm] [--media FOLDER] "
                         "[--compositor NAME] [--stats]\n",
                         argv[0]);
            return 2;
        }
    }

    // Declared outside the try block so that the collected lines outlive the log manager and the
    // root.
    LogEcho echo;
    try {
        // Keep the log off standard error; the demo prints it at the end.
        Zorv::LogManager logs;
        logs.createLog("zorv-demo.log", true, false, false)->addListener(&echo);

        // The plug-in list is looked for beside the program, not in the working directory. Root is
        // declared after the log manager and so is destroyed before it, which lets it log until
        // its end.
        Zorv::Root root(executableFolder() + "/plugins.cfg", "", "zorv-demo.log");
        Zorv::RenderSystem* rs = nullptr;
        // A render system asked for by name must exist; only the default choice falls back from
        // one to the other.
        if (!wanted.empty()) {
            rs = root.getRenderSystemByName(wanted);
            if (!rs) throw std::runtime_error("no render system named '" + wanted + "'");
        } else {
            rs = root.getRenderSystemByName("GL Render System");
            if (!rs) rs = root.getRenderSystemByName("Null Render System");
            if (!rs) throw std::runtime_error("no render system plug-in was loaded");
        }
        std::printf("render system: %s\n", rs->getName().c_str());
        // Has to be set before initialise, which creates the window.
        root.setRenderSystem(rs);
        Zorv::RenderWindow* window = root.initialise(true, "Zorv demo");
        std::printf("window '%s' %ux%u, primary: %s\n", window->getName().c_str(), window->getWidth(),
                    window->getHeight(), window->isPrimary() ? "yes" : "no");

        // Locations are added before the groups are initialised, since that is when their scripts
        // are read.
        Zorv::ResourceGroupManager::getSingleton().addResourceLocation(media, "FileSystem", "General");
        // The statistics overlay's font is a TrueType file of the system's DejaVu package.
        const Zorv::String fontFolder = "/usr/share/fonts/truetype/dejavu";
        if (stats && access(fontFolder.c_str(), R_OK) == 0)
            Zorv::ResourceGroupManager::getSingleton().addResourceLocation(fontFolder, "FileSystem", "General");
        Zorv::ResourceGroupManager::getSingleton().initialiseAllResourceGroups();
        // These calls follow the initialisation so that they see the materials the scripts made.
        // They come before the entities, whose meshes may refer to them by name.
        ensureMaterial("Media/Crate", Zorv::ColourValue(1, 1, 1), Zorv::ColourValue::Black, 0, "crate.tga");
        ensureMaterial("Media/Sphere", Zorv::ColourValue(0.2f, 0.4f, 0.8f), Zorv::ColourValue::White, 40, "");
        ensureMaterial("Media/Torus", Zorv::ColourValue(0.9f, 0.7f, 0.1f), Zorv::ColourValue(1, 1, 0.8f), 64, "");
        ensureMaterial("Media/Terrain", Zorv::ColourValue(0.35f, 0.6f, 0.25f), Zorv::ColourValue::Black, 0, "");

        // The type name is the one the sample scene manager plug-in registers, so plugins.cfg has
        // to load that plug-in.
        Zorv::SceneManager* scene = root.createSceneManager("SampleSceneManager", "demo scene");
        std::printf("scene manager '%s' of type %s\n", scene->getName().c_str(), scene->getTypeName().c_str());
        scene->setAmbientLight(Zorv::ColourValue(0.3f, 0.3f, 0.35f));

        Zorv::Camera* camera = scene->createCamera("main camera");
        camera->setNearClipDistance(0.5f);
        camera->setFarClipDistance(500);
        Zorv::SceneNode* camNode = scene->getRootSceneNode()->createChildSceneNode(Zorv::Vector3(0, 7, 13));
        camNode->attachObject(camera);
        camera->lookAt(Zorv::Vector3(0, 1.2f, 0));
        Zorv::Viewport* vp = window->addViewport(camera);
        vp->setBackgroundColour(Zorv::ColourValue(0.1f, 0.2f, 0.4f));
        // The conversion to Real comes before the division: 800 by 600 gives 1.33, where whole
        // numbers would give 1.
        camera->setAspectRatio(Zorv::Real(vp->getActualWidth()) / Zorv::Real(vp->getActualHeight()));
        // Waits until here because a compositor is attached to a viewport.
        if (!compositor.empty()) applyCompositor(vp, compositor);

        // The scene: a ground patch, a crate, a sphere and a torus on it.
        struct Placement {
            // Also used as the entity's name, so a second placement of the same mesh would need a
            // name of its own.
            const char* mesh;
            Zorv::Vector3 position;
            Zorv::Real scale;
        };
        const Placement placements[] = {
            {"terrain.mesh", Zorv::Vector3(0, 0, 0), 1.0f},
            {"crate.mesh", Zorv::Vector3(-3.2f, 1.7f, 0.5f), 1.8f},
            {"sphere.mesh", Zorv::Vector3(0, 2.0f, 1.5f), 1.0f},
            {"torus.mesh", Zorv::Vector3(3.2f, 1.8f, 0.5f), 1.2f},
        };
        // Sits at the origin, so its turning carries the objects round the vertical axis instead
        // of spinning each in place: the crate at x -3.2, z 0.5 circles at a radius of about 3.24.
        Zorv::SceneNode* spinner = scene->getRootSceneNode()->createChildSceneNode("spinner");
        for (const Placement& pl : placements) {
            Zorv::Entity* ent = scene->createEntity(pl.mesh, pl.mesh);
            // strcmp gives 0 for the terrain, which therefore hangs from the root node and stays
            // still while the rest turns.
            Zorv::SceneNode* n = (std::strcmp(pl.mesh, "terrain.mesh") ? spinner : scene->getRootSceneNode())
                                     ->createChildSceneNode(pl.position);
            n->setScale(pl.scale, pl.scale, pl.scale);
            n->attachObject(ent);
            const Zorv::AxisAlignedBox& b = ent->getBoundingBox();
            std::printf("entity %s: %u sub-entities, material %s, bounds (%.1f %.1f %.1f)-(%.1f %.1f %.1f)\n", pl.mesh,
                        ent->getNumSubEntities(), ent->getSubEntity(0u)->getMaterialName().c_str(), b.getMinimum().x,
                        b.getMinimum().y, b.getMinimum().z, b.getMaximum().x, b.getMaximum().y, b.getMaximum().z);
        }

        Zorv::Light* sun = scene->createLight("sun");
        sun->setType(Zorv::Light::LT_DIRECTIONAL);
        sun->setDirection(Zorv::Vector3(-0.5f, -1, -0.6f).normalisedCopy());
        sun->setDiffuseColour(Zorv::ColourValue(0.8f, 0.8f, 0.75f));
        sun->setSpecularColour(Zorv::ColourValue(0.5f, 0.5f, 0.5f));
        scene->getRootSceneNode()->attachObject(sun);
        Zorv::Light* lamp = scene->createLight("lamp");
        lamp->setType(Zorv::Light::LT_POINT);
        lamp->setPosition(2, 4, 4);
        lamp->setDiffuseColour(Zorv::ColourValue(1.0f, 0.6f, 0.3f));
        lamp->setAttenuation(40, 1, 0.02f, 0.0f);
        scene->getRootSceneNode()->attachObject(lamp);
        // Both listeners live on this stack and are destroyed before root, so they are removed
        // again once rendering ends.
        FramePrinter printer(frames, spinner);
        StatsWriter statsWriter(window);
        if (stats) {
            Zorv::Overlay* overlay = Zorv::OverlayManager::getSingleton().getByName("Zorv/Stats");
            // Stops the run when statistics were asked for but the overlay is missing, instead of
            // rendering without them.
            if (!overlay) throw std::runtime_error("media has no overlay 'Zorv/Stats' (zorv_stats.overlay)");
            overlay->show();
            root.addFrameListener(&statsWriter);
        }
        root.addFrameListener(&printer);
        // Returns when the printer's frameEnded answers false.
        root.startRendering();
        root.removeFrameListener(&printer);
        root.removeFrameListener(&statsWriter);
        std::printf("rendered %lu frames; the window reports %.1f frames per second\n", root.getNextFrameNumber(),
                    window->getLastFPS());
        // The picture is read from the window, so this must come before the scene and the root are
        // shut down.
        writeImage(output, window);

        // Every scene pointer above, from the camera to the spinner, is dead after this.
        root.destroySceneManager(scene);
        root.shutdown();
    } catch (const Zorv::Exception& e) {
        // The engine's own exceptions are caught first for their fuller description; the runtime
        // errors thrown in this program reach the second handler.
        std::fprintf(stderr, "demo failed: %s\n", e.getFullDescription().c_str());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "demo failed: %s\n", e.what());
        return 1;
    }
    // By now the root and the log manager are destroyed, so messages logged during shutdown are in
    // the list too. A failed run returns earlier and prints no log.
    std::printf("\n--- log ---\n");
    for (const auto& line : echo.lines) std::printf("%s\n", line.c_str());
    return 0;
}
