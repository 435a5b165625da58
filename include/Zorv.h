/**
 * @file Zorv.h
 * @brief Includes the whole public interface of the engine.
 */
#ifndef ZORV_H
#define ZORV_H

#include "ZorvPrerequisites.h"

#include "ZorvAny.h"
#include "ZorvAssert.h"
#include "ZorvConfigFile.h"
#include "ZorvConfigOptionMap.h"
#include "ZorvDefaultWorkQueue.h"
#include "ZorvDynLib.h"
#include "ZorvDynLibManager.h"
#include "ZorvException.h"
#include "ZorvFrameListener.h"
#include "ZorvHardwareBufferManager.h"
#include "ZorvHardwarePixelBuffer.h"
#include "ZorvIteratorWrappers.h"
#include "ZorvLog.h"
#include "ZorvLogManager.h"
#include "ZorvMovableObject.h"
#include "ZorvPlatformInformation.h"
#include "ZorvPlugin.h"
#include "ZorvRenderQueueInvocation.h"
#include "ZorvRenderSystem.h"
#include "ZorvRenderTarget.h"
#include "ZorvRenderWindow.h"
#include "ZorvRoot.h"
#include "ZorvSceneManager.h"
#include "ZorvSceneManagerEnumerator.h"
#include "ZorvSharedPtr.h"
#include "ZorvSingleton.h"
#include "ZorvStringConverter.h"
#include "ZorvStringInterface.h"
#include "ZorvStringUtil.h"
#include "ZorvTexture.h"
#include "ZorvTextureManager.h"
#include "ZorvTimer.h"
#include "ZorvWorkQueue.h"

#endif
