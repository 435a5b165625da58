// Uses the installed headers and library the way an application would.
#include <cstdio>

#include "Zorv.h"
#include "ZorvNullRenderSystemControl.h"

int main(int argc, char** argv) {
    Zorv::Root root("", "", argc > 1 ? argv[1] : "consumer.log");
    Zorv::SceneManager* sm = root.createSceneManager("DefaultSceneManager", "scene");
    std::printf("Zorv %s, scene manager %s\n", root.getVersion().c_str(), sm->getTypeName().c_str());
    return 0;
}
