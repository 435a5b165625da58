/**
 * @file ZorvPrerequisites.h
 * @brief Basic types, version numbers and forward declarations shared by every Zorv header.
 *
 * Threads: the library runs on one thread. The application's thread makes every call into it
 * and every callback (listeners, plug-ins, work queue handlers) comes back on that thread; no
 * operation takes a lock, and process-wide state (singletons, version counters, dictionaries)
 * assumes that. Calling in from a second thread is not supported.
 */
#ifndef ZORV_PREREQUISITES_H
#define ZORV_PREREQUISITES_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#define ZORV_VERSION_MAJOR 1
#define ZORV_VERSION_MINOR 7
#define ZORV_VERSION_PATCH 4
#define ZORV_VERSION_SUFFIX ""
#define ZORV_VERSION_NAME "Vintrel"
#define ZORV_VERSION ((ZORV_VERSION_MAJOR << 16) | (ZORV_VERSION_MINOR << 8) | ZORV_VERSION_PATCH)

/// Marks a class or function as part of the library's exported interface.
#define ZORV_EXPORT __attribute__((visibility("default")))

namespace Zorv {

/// The precision of every coordinate, time and factor.
typedef float Real;

typedef unsigned char uchar;
typedef unsigned short ushort;
typedef unsigned int uint;
typedef unsigned long ulong;

typedef std::uint8_t uint8;
typedef std::uint16_t uint16;
typedef std::uint32_t uint32;
typedef std::uint64_t uint64;
typedef std::int8_t int8;
typedef std::int16_t int16;
typedef std::int32_t int32;
typedef std::int64_t int64;

/// A byte string; no character set is assumed.
typedef std::string String;
typedef std::vector<String> StringVector;
/// Creation parameters: name to text value, ordered by name.
typedef std::map<String, String> NameValuePairList;

// Forward declarations, so that headers stay light.
class Any;
class Archive;
class ArchiveFactory;
class ArchiveManager;
class Billboard;
class BillboardChain;
class BillboardSet;
class Camera;
class ConfigFile;
class ControllerManager;
class DataStream;
class DefaultWorkQueue;
class DynLib;
class DynLibManager;
class EdgeData;
class Entity;
class Exception;
class Font;
class FontManager;
class FrameListener;
class GpuProgram;
class GpuProgramManager;
class GpuProgramParameters;
class GpuProgramUsage;
class HighLevelGpuProgram;
class HighLevelGpuProgramManager;
class AutoParamDataSource;
class DefaultHardwareBufferManager;
class DefaultHardwareBufferManagerBase;
class HardwareBuffer;
class HardwareBufferLicensee;
class HardwareBufferManager;
class HardwareBufferManagerBase;
class HardwareIndexBuffer;
class HardwarePixelBuffer;
class HardwareVertexBuffer;
class IndexData;
class Light;
class LightFactory;
class Log;
class LogManager;
class Material;
class MaterialManager;
class MeshManager;
class MovableObject;
class MovableObjectFactory;
class Node;
class Pass;
class Plugin;
class Renderable;
class RenderOperation;
class RenderQueue;
class RenderQueueInvocationSequence;
class RenderSystem;
class RenderTarget;
class RenderTexture;
class RenderToVertexBuffer;
class RenderWindow;
class RibbonTrail;
class ResourceGroupManager;
class Root;
class SceneManager;
class SceneManagerEnumerator;
class SceneManagerFactory;
class ScriptCompilerManager;
class SceneNode;
class ShadowCameraSetup;
class ShadowCaster;
class ShadowRenderable;
class StringInterface;
class TagPoint;
class Technique;
class TextureUnitState;
class TempBlendedBufferInfo;
class Texture;
class TextureManager;
class Timer;
class VertexBufferBinding;
class VertexData;
class VertexDeclaration;
class VertexElement;
class UserObjectBindings;
class Viewport;
class WorkQueue;

template <typename T> class SharedPtr;
typedef SharedPtr<DataStream> DataStreamPtr;
typedef SharedPtr<Material> MaterialPtr;
typedef SharedPtr<ShadowCameraSetup> ShadowCameraSetupPtr;
typedef SharedPtr<HardwareVertexBuffer> HardwareVertexBufferSharedPtr;
typedef SharedPtr<HardwareIndexBuffer> HardwareIndexBufferSharedPtr;
typedef SharedPtr<HardwarePixelBuffer> HardwarePixelBufferSharedPtr;
typedef SharedPtr<Texture> TexturePtr;
typedef SharedPtr<Font> FontPtr;
typedef SharedPtr<RenderToVertexBuffer> RenderToVertexBufferSharedPtr;

} // namespace Zorv

#endif
