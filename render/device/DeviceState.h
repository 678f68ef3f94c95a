#pragma once
#include <cstdint>

struct tagITEXINFO;
class CShader;

// Capability word, filled from the GL extension string.
enum : uint32_t {
  RCAPS_SWAPINTERVAL = 0x1,
  RCAPS_DEPTH24 = 0x2,
  RCAPS_DXT1_RGB = 0x10,
  RCAPS_DXT1_RGBA = 0x20,
  RCAPS_DXT3_RGBA = 0x40,
  RCAPS_DXT5_RGBA = 0x80,
  RCAPS_PVRTC = 0x100,
  RCAPS_AMDTC = 0x200,
  RCAPS_ETC = 0x400,
  RCAPS_BGRA = 0x800,
  RCAPS_NONPOW2 = 0x1000,
  RCAPS_ANISOTROPY = 0x2000,
  RCAPS_DEPTHTEX = 0x4000,
  RCAPS_MATRIX_PALETTE = 0x10000,
  RCAPS_HALFFLOAT = 0x100000,
  RCAPS_VAO = 0x1000000,
  RCAPS_FBO = 0x10000000,
  RCAPS_FBO_MSAA = 0x20000000,
};
constexpr uint32_t RCAPS_DXT_ALL =
    RCAPS_DXT1_RGB | RCAPS_DXT1_RGBA | RCAPS_DXT3_RGBA | RCAPS_DXT5_RGBA;

// Bit of the shell's rendering switch word that selects limited rendering.
constexpr uint32_t kSwitchLimitedRendering = 0x40000000;

// Client-array and vertex-attribute bits.
enum : int {
  CLIENT_POSITION = 0x1,
  CLIENT_NORMAL = 0x2,
  CLIENT_COLOUR = 0x4,
  CLIENT_TEXCOORD0 = 0x8,
  CLIENT_TEXCOORD1 = 0x10,
  CLIENT_WEIGHTS = 0x20,
  CLIENT_INDICES = 0x40,
  CLIENT_TANGENT = 0x80,
};

constexpr int kDeviceTextureUnits = 8;

// The device's one live state record: capabilities and limits, the cached GL states, render
// switches and quality settings, the binding cache and the frame counters. Callers copy it
// (GetDeviceState), change the copy and hand it to SetDeviceState, which applies only the
// differences. The reserved words belong to the Parts that read and write them.
struct tagDEVICESTATE {
  // Capabilities and limits.
  int glMajor;
  int glMinor;
  int reserved0;
  uint32_t caps;
  int defaultMinFilter;
  int maxTextureSize;
  int maxVertexAttribs;
  int reserved1;
  int maxVaryingFloats;
  int reserved2[2];
  int textureUnits;
  int textureImageUnits;
  int defaultFramebuffer;
  int defaultRenderbuffer;

  // Capability groups forced off (detection skips a group whose word is non-zero).
  int forceOffDepth24;
  int forceOffDXT;
  int forceOffPVRTC;
  int forceOffATC;
  int forceOffETC;
  int forceOffVAO;

  int stripify;

  // Cached GL states.
  int renderMode;
  int blendMode;      // 0 off, 1 alpha, 2 additive, 4 one / one-minus-source-colour
  int blendEquation;  // 0 add, 1 reverse subtract
  int depthTest;
  int depthWrite;
  int depthFunc;
  int alphaTestAllowed;  // "Alpha Test"
  int alphaTestEnable;
  int alphaRef;  // 0 to 255
  int alphaFunc;
  int faceCulling;  // GL front face or 0 off; or the 1/2/3 mode of SetFaceCulling
  int wireframe;

  // Render switches.
  int lighting;   // "Lighting"
  int specular;   // "Specular"
  int texturing;  // "Texture"
  int forceTextures;
  int reserved3;
  int ddsOnly;  // "DDS Only"
  int dxtUpload;

  // Texture address modes.
  int wrapS;
  int wrapT;
  int reserved4[2];

  // Render-quality settings.
  int cachedWord;
  int qualityLevel;
  int mirrors;  // "Mirrors" 0-2
  int shadows;  // "Shadows" 0-3
  int reserved5;
  uint32_t sFlags;  // "S-Flags"
  int shadowPass;
  // A shadow map was drawn this frame (cleared by BeginFrame): materials apply shadows only then.
  int shadowMapRendered;
  int shadowFlag;
  int decals;     // "Decals" 0-2
  int particles;  // "Particles" 0-3
  int featuresFlag;
  int lightmaps;     // "Lightmaps"
  int normalMaps;    // "Normal Maps" 0-2
  int specularMaps;  // "Specular Maps" 0-2
  int envMaps;       // "Env Maps" 0-2
  int refractions;   // "Refractions" 0-2
  int video;         // "Video"
  int bloom;         // "Bloom" 0-2
  int reserved6;
  int blur;  // "Blur" 0-4
  int reserved7;
  int aa;    // "AA"
  int bkgd;  // "Bkgd"
  int reserved8;
  int instancing;   // "Instancing"
  int reducedView;  // "Reduced View"
  int reserved9[3];
  int shaderQuality;
  float shadowStrength;
  int reserved10;
  int noFixedFunctionAttribs;
  int reserved11[5];
  int reserved12;
  int reserved13[11];
  int reserved14;
  int limitedRendering;
  int shaderUsage;  // "Shader Usage" 0-7
  int reserved15;
  int allowedClientMask;
  int halfFloatMask;
  int strideAlign;
  int clientMask;
  int reserved16;
  unsigned arrayBuffer;
  unsigned elementBuffer;
  int reserved17;
  int materialFlags;  // bit 7: tangents wanted
  CShader* currentShader;
  int reserved18[11];
  int drawBuffers;
  int activeUnit;
  int unitEnabled[kDeviceTextureUnits];

  // Binding cache.
  tagITEXINFO* boundTexture[kDeviceTextureUnits];

  // Frame counters, cleared by BeginFrame.
  int worldChanges;
  int viewChanges;
  int projChanges;
  int batches;
  int reusedBatches;
  int drawSubsetCalls;
  int triangles;
  int textureChanges;
  int materialChanges;
  int stateChanges;
  int reservedCounter;
  int featureCounter;
  int frameTextureUpdates;
  int textureBytes;
};

// The live record. The shell sets its rendering options here before InitRenderDevice.
extern tagDEVICESTATE g_DeviceState;

void GetDeviceState(tagDEVICESTATE* out);
int SetDeviceState(const tagDEVICESTATE* desired);
// How many blend pairs SetDeviceState's blend modes have given glBlendFunc: when it moved, GL
// no longer holds the pair the render layer's blend setters last gave it.
uint32_t DeviceBlendPairChanges();
