#pragma once

// The loading screen's scene: its objects, camera and texts are scene objects, a camera and 3D
// texts drawn through the text master's fonts. There are no render worlds yet, so the world and
// its ambient light are not made (the loading screen works without them).
class ILoadingScreenScene;
ILoadingScreenScene& LoadingScreenSceneProvider();
