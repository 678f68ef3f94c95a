/*
 * Draws a geometry one material at a time through GL, with shader variants picked by feature words
 * or with the fixed-function pipeline. RenderBegin decides whether vertex and pixel programs run,
 * builds the words and binds the programs. RenderMaterial then sets texture, lighting and fog
 * state, draws through DrawMaterialLists and undoes that state, and RenderEnd pops the programs.
 * The steps share their decisions through g_RpDrawState, so each Begin must be matched by its End
 * before another geometry starts. The shadow trio takes a shorter path to the same
 * DrawMaterialLists and binds a vertex variant of its own only for skinned geometry.
 */
#include <GL/gl.h>

#include <cmath>

#include "core/PMatrix.h"
#include "render/device/DeviceState.h"
#include "render/device/DeviceTexture.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderGL.h"
#include "render/device/RenderLighting.h"
#include "render/device/RenderTargets.h"
#include "render/device/VertexBuffer.h"
#include "render/rw/RpClump.h"
#include "render/rw/RpDrawState.h"
#include "render/rw/RpGeometry.h"
#include "render/rw/RpLight.h"
#include "render/rw/RpMaterial.h"
#include "render/rw/RpMorphTarget.h"
#include "render/rw/RpShaderRecords.h"
#include "render/rw/RpSkin.h"
#include "render/rw/RwTexture.h"
#include "render/shaders/CShader.h"
#include "render/shaders/CShaderMaster.h"

// Carries the chosen words and use flags from RenderBegin to the draw and end calls. It has a
// single savedShaderUsage slot, so Begin/End pairs cannot nest.
RpDrawState g_RpDrawState;

namespace {

// The base-2 logarithm of e: exp(-x) equals 2^(-x * kLog2E), which turns the exponent of GL_EXP2
// fog into one for a base-2 exponential.
constexpr float kLog2E = 1.442695f;

bool ShadowPass() { return g_DeviceState.shadowPass != 0; }

bool Skinned(const RpGeometry* geometry) {
  return geometry != nullptr && geometry->GetSkin() != nullptr;
}

// The low three bits of a skinned vertex word: the skinning mode's bit, or instancing on the
// rigid mode.
uint32_t SkinningBits() {
  switch (g_RpDrawState.skinningMode) {
    case 2:
      return SHADERF_SKINNINGINV;
    case 1:
      return SHADERF_SKINNING;
    default:
      return g_DeviceState.instancing != 0 ? uint32_t(SHADERF_INSTANCING) : 0u;
  }
}

RwTexture* SlotTexture(const RpMaterial* material, RpMaterial::Slot slot) {
  return material != nullptr ? material->GetSlotTexture(slot) : nullptr;
}

tagITEXINFO* DeviceTextureOf(RwTexture* texture) {
  return texture != nullptr ? RwTexture::GetDeviceTexture(texture) : nullptr;
}

bool DecalDraw() { return g_RpDrawState.materialDecal != 0 || g_RpDrawState.decalPass != 0; }

// Binds the vertex variant of a word as the current vertex shader.
CShader* BindVertexVariant(uint32_t word) {
  // When the lookup finds no shader nothing is bound, and the result is whatever vertex shader was
  // already current. Callers therefore get the current shader, not necessarily the one they asked
  // for.
  CShader* shader = g_ShaderMaster.FindShaderByWord(word);
  if (shader != nullptr) {
    shader->Bind();
  }
  g_DeviceState.currentShader = g_pCurrentVertexShader;
  return g_pCurrentVertexShader;
}

void UnbindVertexVariant() {
  g_ShaderMaster.UnbindProgram(kProgramVertex);
  g_DeviceState.currentShader = g_pCurrentVertexShader;
}

// Pops every program the stacks hold, so that the fixed-function draw that follows runs
// without one, and empties them.
void DropPrograms() {
  // The loops end only because each unbind lowers the stack's top. The vertex and fragment stacks
  // are separate, so both are emptied.
  while (g_ShaderMaster.StackTop(kProgramVertex) > 0) {
    g_ShaderMaster.UnbindProgram(kProgramVertex);
  }
  while (g_ShaderMaster.StackTop(kProgramFragment) > 0) {
    g_ShaderMaster.UnbindProgram(kProgramFragment);
  }
  g_ShaderMaster.ResetBindStacks();
  g_DeviceState.currentShader = nullptr;
}

// The fog colour handed to shaders and GL: red, green and blue negated unless blending is off.
void FogColour(float out[4]) {
  const float* c = g_DeviceFog.colour;
  // Only the sign of the colour changes and alpha is copied as it is: with a non-zero blendMode,
  // (0.5, 0.25, 1, 1) becomes (-0.5, -0.25, -1, 1).
  const float sign = g_DeviceState.blendMode != 0 ? -1.0f : 1.0f;
  out[0] = sign * c[0];
  out[1] = sign * c[1];
  out[2] = sign * c[2];
  out[3] = c[3];
}

// Both the shader fog data and the GL fog density come from here, so the scale applies equally to
// the two paths.
float FogDensity() { return g_DeviceFog.density * g_RpDrawState.fogScale; }

// The translation a material's texture matrix stands for: its position row less the lengths
// of its first two rows.
PMatrix TextureTranslation(const RpMaterial* material) {
  // Rotation and scale are dropped and only the offset is kept. A first row of length 2 with m[12]
  // = 2.5 gives a shift of 0.5. The material must not be null; RenderMaterial checks that before
  // calling.
  const float* m = material->GetTextureMatrix().m;
  PMatrix t;
  MatrixIdentity(t);
  t.m[12] = m[12] - std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
  t.m[13] = m[13] - std::sqrt(m[4] * m[4] + m[5] * m[5] + m[6] * m[6]);
  return t;
}

void LoadGLTextureMatrix(const float* m) {
  g_GL.glActiveTexture(GL_TEXTURE0);
  // The cached unit has to follow the direct glActiveTexture call, or later code that relies on it
  // would work on the wrong unit.
  g_DeviceState.activeUnit = 0;
  g_GL.glMatrixMode(GL_TEXTURE);
  if (m != nullptr) {
    g_GL.glLoadMatrixf(m);
  } else {
    g_GL.glLoadIdentity();
  }
  // Matrix mode goes back to modelview so that later matrix loads do not land in the texture
  // matrix.
  g_GL.glMatrixMode(GL_MODELVIEW);
}

void BindBase(RwTexture* base) {
  if (base != nullptr) {
    RwTexture::Bind(base, 0);
  } else {
    // A material without a base texture clears unit 0; otherwise the texture of the previous draw
    // would stay bound there.
    BindTexture(0, nullptr);
  }
}

}  // namespace

// Works in two stages: the feature bits are settled and stored first, then the units are bound to
// match them. The shadow-map pass stops after the first stage.
void RpGeometry::BindMaterialTextures(uint32_t* word, RpMaterial* material) const {
  const tagDEVICESTATE& s = g_DeviceState;
  const RpDrawState& d = g_RpDrawState;
  RwTexture* base = SlotTexture(material, RpMaterial::kBase);
  RwTexture* detail = SlotTexture(material, RpMaterial::kDual);
  RwTexture* normal = SlotTexture(material, RpMaterial::kBump);
  RwTexture* specular = SlotTexture(material, RpMaterial::kSpecular);
  RwTexture* env = SlotTexture(material, RpMaterial::kEnvironment);
  uint32_t w = *word;
  if (base != nullptr) {
    w |= SHADERF_DIFFUSEMAP;
  }
  // A detail texture counts only when it differs from the base and the geometry is flagged for a
  // second texture set.
  if (detail != nullptr && detail != base && (m_flags & kGeometryTextured2) != 0) {
    w |= SHADERF_LIGHTMAP;
  }
  // Mode 2 forces the bit even for a material without a normal map; unit 4 then gets the default
  // bump texture below.
  if ((normal != nullptr && s.normalMaps != 0) || s.normalMaps == 2) {
    w |= SHADERF_NORMALMAP;
  }
  if (specular != nullptr && s.specularMaps != 0) {
    w |= SHADERF_SPECULARMAP;
  }
  if (s.blendMode != 1 && ((env != nullptr && s.envMaps != 0) || s.envMaps == 2)) {
    w |= SHADERF_ENVMAP;
    // Forced environment mapping replaces specular mapping in the word, so a material with both
    // maps ends up with the environment bit alone. Unit 5 still receives the specular texture.
    if (s.envMaps == 2) {
      w &= ~SHADERF_SPECULARMAP;
    }
  }
  *word = w;
  if (ShadowPass()) {
    return;
  }
  const bool refracts = d.materialRefraction != 0 && s.refractions != 0;
  BindTexture(6, refracts ? GetFrameTexture(0) : nullptr);
  BindTexture(1, DeviceTextureOf(detail));
  tagITEXINFO* normalUnit = nullptr;
  if (s.normalMaps == 1) {
    normalUnit = DeviceTextureOf(normal);
  } else if (s.normalMaps == 2) {
    normalUnit = g_DefaultTextures.bump;
  }
  BindTexture(4, normalUnit);
  BindTexture(5, DeviceTextureOf(specular));
  // Without the environment bit unit 2 is left as it was, unlike units 1, 4, 5 and 6, which are
  // rebound or cleared on each colour-pass call.
  if ((w & SHADERF_ENVMAP) != 0) {
    BindTexture(2, s.envMaps == 1 ? DeviceTextureOf(env) : g_DefaultTextures.env);
  }
  // Has to follow the bindings above, because water replaces what they put on units 4 and 1.
  if (d.materialWater != 0) {
    BindTexture(4, g_DefaultTextures.bump);
    BindTexture(1, g_DefaultTextures.noise);
  }
}

void RpGeometry::GetVertexShaderFeatures(uint32_t* word, RpMaterial*) const {
  const RpDrawState& d = g_RpDrawState;
  const bool shadow = ShadowPass();
  uint32_t w = shadow ? SHADERF_VSSHADOW : SHADERF_VS;
  if (Skinned(this)) {
    // The rigid mode draws on the world matrix, which the device hands to an instancing
    // variant while "Instancing" is on.
    w |= SkinningBits();
  } else if (g_DeviceState.instancing != 0) {
    w |= SHADERF_INSTANCING;
  }
  if (!shadow) {
    // These two bits are copied from the pixel word so that both programs agree on them. The pixel
    // word must therefore be built first, or the bits of the previous material would be used.
    w |= d.pixelWord & (SHADERF_LIGHTMAP | SHADERF_NORMALMAP);
    if (d.materialWater != 0 || DecalDraw()) {
      w |= SHADERF_TEXCOORDSGEN;
    }
    if (d.materialRefraction != 0) {
      w |= SHADERF_REFRACTION;
    }
  }
  *word = w;
}

void RpGeometry::GetPixelShaderFeatures(uint32_t* word, RpMaterial* material) const {
  const RpDrawState& d = g_RpDrawState;
  if (ShadowPass()) {
    *word = SHADERF_PSSHADOW;
    // With no active lights, RenderMaterial also leaves fixed-function fog off in this pass.
    g_ShaderLights.active = 0;
    return;
  }
  uint32_t w = SHADERF_PS |
               (d.lightWordChoice != 0 ? g_RpLights.vertexLightBits : g_RpLights.pixelLightBits);
  if (d.shaderEffect == 1) {
    w |= SHADERF_MATERIAL;
  }
  BindMaterialTextures(&w, material);
  if (d.receiveShadows != 0) {
    w |= d.shadowBits;
  }
  if (d.materialWater != 0 || DecalDraw()) {
    w |= SHADERF_TEXCOORDSGEN;
  }
  if (d.materialRefraction != 0) {
    w |= SHADERF_REFRACTION;
  }
  *word = w;
}

void RpGeometry::RenderBegin(RpAtomic*, RpMaterial* material) {
  RpDrawState& d = g_RpDrawState;
  tagDEVICESTATE& s = g_DeviceState;
  const bool shadow = ShadowPass();
  // Lights are refreshed before any word is built, since the pixel word takes its light bits from
  // g_RpLights.
  if (!shadow && g_RpLights.changed != 0) {
    UpdateLights();
  }
  // Skinned geometry needs both programs, so both usage bits are forced on whatever the device
  // setting. RenderEnd puts the saved value back.
  if (Skinned(this)) {
    d.savedShaderUsage = s.shaderUsage;
    s.shaderUsage |= 0x3;
    d.useVertexShader = d.usePixelShader = 1;
  } else {
    d.useVertexShader = d.usePixelShader = d.shaderEffect != 0 ? 1 : 0;
    // Without a shader effect the pixel side stays fixed-function, and a vertex program runs only
    // if morph target 0 has its updated state flag set.
    if (d.shaderEffect == 0) {
      const RpMorphTarget* target = GetMorphTarget(0);
      d.useVertexShader =
          target != nullptr && (target->GetStateFlags() & RpMorphTarget::kStateUpdated) != 0;
    }
    // The device setting has the last word for unskinned geometry: an effect of 1 with shaderUsage
    // 0x2 keeps the pixel program and drops the vertex program.
    if ((s.shaderUsage & 0x1) == 0) {
      d.useVertexShader = 0;
    }
    if ((s.shaderUsage & 0x2) == 0) {
      d.usePixelShader = 0;
    }
  }

  if (d.usePixelShader != 0) {
    GetPixelShaderFeatures(&d.pixelWord, material);
    // The extra water bits go into the lookup only; pixelWord itself stays without them, and the
    // vertex word is derived from that.
    CShader* ps = d.materialWater != 0
                      ? g_ShaderMaster.FindShader(d.pixelWord | SHADERF_WATER | SHADERF_NORMALMAP,
                                                  "WaterPS.fpo")
                      : g_ShaderMaster.FindShaderByWord(d.pixelWord);
    if (ps != nullptr) {
      ps->Bind();
    }
    // Parameters go to the shader that is really current, which may differ from the one looked up
    // when the lookup returned null.
    ps = g_pCurrentPixelShader;
    if (!shadow && ps != nullptr) {
      CGparameter* p = PixelRecord(ps)->params;
      float fog[4];
      FogColour(fog);
      SetShaderMatrix(p[SP_mView], g_DeviceMatrices.view.m);
      SetShaderVector(p[SP_vEyePos], g_ShadingParams.eyePosition);
      SetShaderVector(p[SP_vCtrlData], g_ShadingParams.ctrlData);
      SetShaderVector(p[SP_FogColor], fog);
    }
  } else {
    d.pixelWord = 0;
    g_pCurrentPixelShader = nullptr;
    float fog[4];
    FogColour(fog);
    g_GL.glFogfv(GL_FOG_COLOR, fog);
    SetTextureEnabled(1, 0);
    g_GL.glClientActiveTexture(GL_TEXTURE1);
    g_GL.glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    SetTextureEnabled(0, 1);
    g_GL.glClientActiveTexture(GL_TEXTURE0);
    g_GL.glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    // The mask mirrors the two client arrays just disabled, so it must change together with the GL
    // calls.
    s.clientMask &= ~(CLIENT_TEXCOORD0 | CLIENT_TEXCOORD1);
  }

  // Comes after the pixel branch because GetVertexShaderFeatures reads pixelWord, which is 0 when
  // no pixel program is used.
  if (d.useVertexShader != 0) {
    GetVertexShaderFeatures(&d.vertexWord, material);
    BindVertexVariant(d.vertexWord);
  } else {
    d.vertexWord = 0;
    g_pCurrentVertexShader = nullptr;
    s.currentShader = nullptr;
  }
  // The stacks are emptied only when neither side uses a program; with one side active, its
  // program has to stay bound.
  if (d.useVertexShader == 0 && d.usePixelShader == 0) {
    DropPrograms();
  }
}

int RpGeometry::RenderMaterial(RpAtomic* atomic, int material, const RpInstanceSet* batch) {
  RpDrawState& d = g_RpDrawState;
  tagDEVICESTATE& s = g_DeviceState;
  // The separate decal pass draws only in decal mode 2. Returning here, before any state is
  // touched, leaves nothing to undo.
  if (d.decalPass != 0 && s.decals != 2) {
    return 0;
  }
  const bool shadow = ShadowPass();
  const bool decal = DecalDraw();
  RpMaterial* mat = GetMaterial(material);
  RwTexture* base = SlotTexture(mat, RpMaterial::kBase);
  const bool textureMatrix = mat != nullptr && mat->GetTextureMatrixFlag() != 0;
  CShader* vs = d.useVertexShader != 0 ? g_pCurrentVertexShader : nullptr;
  // Remembers that this call turned lighting off, so that the restore at the end runs only when it
  // is needed.
  bool lightingOff = false;
  if (!shadow && !decal) {
    BindBase(base);
    if (textureMatrix) {
      const PMatrix t = TextureTranslation(mat);
      if (d.useVertexShader != 0) {
        SetTextureMatrix(t.m);
      } else {
        LoadGLTextureMatrix(t.m);
      }
    }
    // The diffuse colour is reset to white before UploadMaterial sends it; the fourth component is
    // kept. World sectors and shader effect 1 keep their own colour.
    if (d.shaderEffect != 1 && (m_flags & kGeometryWorldSector) == 0) {
      float* colour = g_ShadingParams.materialDiffuse;
      colour[0] = colour[1] = colour[2] = 1.0f;
    }
    // Prelit geometry is drawn unlit even when lights are active.
    const bool lit = g_ShaderLights.active > 0 && (m_flags & kGeometryPrelit) == 0;
    SetLightingEnabled(lit ? 1 : 0);
    lightingOff = !lit;
    UploadLights(g_pCurrentVertexShader, g_pCurrentPixelShader);
    UploadMaterial(g_pCurrentVertexShader);
  }
  if (decal) {
    BindBase(base);
    // The decal pass is always unlit, while a decal material in the normal pass still gets its
    // lights and material uploaded.
    if (d.decalPass != 0) {
      SetLightingEnabled(0);
      lightingOff = true;
    } else {
      UploadLights(g_pCurrentVertexShader, g_pCurrentPixelShader);
      UploadMaterial(g_pCurrentVertexShader);
    }
    BeginTextureProjection();
  }
  const bool fog = g_DeviceFog.enabled != 0;
  if (vs != nullptr) {
    CGparameter* p = vs->m_program.params;
    // The texture matrix is not uploaded for a decal, whose projection was begun just above.
    if (!decal) {
      SetShaderMatrix(p[SP_mTexture], g_DeviceMatrices.texture.m);
    }
    const float density = FogDensity();
    // The squared density is computed here once per draw: a density of 0.5 gives -(0.25) *
    // 1.442695, about -0.3607. With fog disabled the value is 0.
    const float data[4] = {fog ? -(density * density) * kLog2E : 0.0f, 0.0f, 0.0f, 0.0f};
    SetShaderVector(p[SP_vFogData], data);
  } else if (fog && g_ShaderLights.active > 0) {
    g_GL.glEnable(GL_FOG);
    g_GL.glFogi(GL_FOG_MODE, GL_EXP2);
    g_GL.glFogf(GL_FOG_DENSITY, FogDensity());
  } else {
    g_GL.glDisable(GL_FOG);
  }
  const int buffers = s.drawBuffers;
  // Several draw buffers stay active only when both programs run. With 2 buffers and no pixel
  // program the count drops to 1 for this draw and returns to 2 afterwards.
  const bool oneBuffer = buffers > 1 && !(d.useVertexShader != 0 && d.usePixelShader != 0);
  if (oneBuffer) {
    SetDrawBufferCount(1);
  }

  const int drawn = DrawMaterialLists(atomic, material, batch, false);

  if (oneBuffer) {
    SetDrawBufferCount(buffers);
  }
  if (!shadow && !decal) {
    if (base != nullptr) {
      RwTexture::Unbind(base);
    }
    // The reset takes the same route as the load, shader matrix or GL matrix, so the next material
    // starts from identity.
    if (textureMatrix) {
      if (d.useVertexShader != 0) {
        PMatrix identity;
        MatrixIdentity(identity);
        SetTextureMatrix(identity.m);
      } else {
        LoadGLTextureMatrix(nullptr);
      }
    }
  }
  if (decal) {
    // The projection ends in every pass it began in, so that no later draw inherits it.
    if (!shadow && base != nullptr) {
      RwTexture::Unbind(base);
    }
    EndTextureProjection();
  }
  if (lightingOff && !shadow) {
    RestoreLighting();
  }
  if (d.useVertexShader == 0) {
    g_GL.glDisable(GL_FOG);
  }
  return drawn;
}

int RpGeometry::DrawMaterialLists(RpAtomic* atomic, int material, const RpInstanceSet* batch,
                                  bool shadow) {
  RpDrawState& d = g_RpDrawState;
  tagDEVICESTATE& s = g_DeviceState;
  RpMorphTarget* target = GetMorphTarget(0);
  if (target == nullptr) {
    return 0;
  }
  // Material indices are translated to list numbers here and the batch is ignored. With world
  // materials {4, 7}, material 1 draws list 7 and material 2, out of range, passes -1.
  if (m_worldMaterials.GetCount() > 0) {
    RpAtomic::SetWorldTransform(atomic);
    const int list =
        material >= 0 && material < m_worldMaterials.GetCount() ? m_worldMaterials[material] : -1;
    return target->RenderList(atomic, list, nullptr);
  }
  if (batch == nullptr || d.batchingSuspended != 0) {
    ++s.drawSubsetCalls;
    RpAtomic::SetWorldTransform(atomic);
    if (m_skin != nullptr) {
      return m_skin->RenderMaterial(atomic, material);
    }
    return target->RenderList(atomic, material, nullptr);
  }
  ++s.drawSubsetCalls;
  int drawn = 0;
  for (int g = 0; g < batch->groupCount; ++g) {
    const RpAtomicGroup& group = batch->groups[g];
    if (group.count < 1 || group.atomics[0] == nullptr) {
      continue;
    }
    // The first atomic stands for the whole group: its geometry and skin are used for every
    // member, so a group must share one geometry.
    RpGeometry* geometry = RpAtomic::GetGeometry(group.atomics[0]);
    if (geometry == nullptr) {
      continue;
    }
    RpSkin* skin = geometry->GetSkin();
    if (skin == nullptr) {
      RpMorphTarget* shared = geometry->GetMorphTarget(0);
      // An unskinned group is passed to RenderList in one call, and no world transform is set here
      // for its members.
      drawn = shared != nullptr ? shared->RenderList(group.atomics[0], material, &group) : 0;
      continue;
    }
    const uint32_t saved = d.vertexWord;
    // Only the low three bits are swapped for the current skinning mode; the remaining features
    // chosen by RenderBegin or ShadowBegin are kept.
    const uint32_t word = (saved & ~0x7u) | SkinningBits();
    // The colour path always rebinds, while the shadow path does so only when the word changes.
    // Each bind is paired with the unbind after the loop, which keeps the program stack level.
    const bool rebind = !shadow || word != saved;
    if (rebind) {
      BindVertexVariant(word);
      d.vertexWord = word;
    }
    for (int i = 0; i < group.count; ++i) {
      RpAtomic* member = group.atomics[i];
      if (member != nullptr && member->GetSkip() == 0) {
        drawn = skin->RenderMaterial(member, material);
      }
    }
    if (rebind) {
      UnbindVertexVariant();
      d.vertexWord = saved;
    }
  }
  // Singles may each have a different geometry, so each sets its own world transform and draws
  // from its own morph target 0.
  for (int i = 0; i < batch->singleCount; ++i) {
    RpAtomic* single = batch->singles[i];
    RpGeometry* geometry = single != nullptr ? RpAtomic::GetGeometry(single) : nullptr;
    RpMorphTarget* own = geometry != nullptr ? geometry->GetMorphTarget(0) : nullptr;
    if (own == nullptr) {
      continue;
    }
    RpAtomic::SetWorldTransform(single);
    // In this mode the material index is ignored and each index list of the target is drawn.
    if (d.drawAllLists != 0) {
      for (int list = 0; list < own->GetNumIndexLists(); ++list) {
        drawn = own->RenderList(single, list, nullptr);
      }
    } else {
      drawn = own->RenderList(single, material, nullptr);
    }
  }
  return drawn;
}

void RpGeometry::RenderEnd(RpAtomic*) {
  RpDrawState& d = g_RpDrawState;
  ResetCgAttributes();
  if (d.useVertexShader != 0) {
    UnbindVertexVariant();
  }
  if (d.usePixelShader != 0) {
    g_ShaderMaster.UnbindProgram(kProgramFragment);
  }
  g_DeviceState.currentShader = g_pCurrentVertexShader;
  // The skin must be the same as at RenderBegin: this test decides whether shaderUsage is
  // restored, and a skin set in between would bring back a stale value.
  if (Skinned(this)) {
    g_DeviceState.shaderUsage = d.savedShaderUsage;
  } else if (d.shadowProjection != 0) {
    EndTextureProjection();
    d.shadowProjection = 0;
  }
  d.useVertexShader = d.usePixelShader = 0;
}

void RpGeometry::ShadowBegin(RpAtomic*, RpMaterial*) {
  RpDrawState& d = g_RpDrawState;
  // Unskinned geometry binds nothing here and is drawn with whatever programs the caller has
  // bound.
  if (!Skinned(this)) {
    return;
  }
  d.vertexWord = SHADERF_VSSHADOW | SkinningBits();
  d.useVertexShader = 1;
  BindVertexVariant(d.vertexWord);
}

int RpGeometry::ShadowRenderMaterial(RpAtomic* atomic, int material, const RpInstanceSet* batch) {
  return DrawMaterialLists(atomic, material, batch, true);
}

void RpGeometry::ShadowEnd(RpAtomic*) {
  ResetCgAttributes();
  // Mirrors the test in ShadowBegin, so that only a variant bound there is popped.
  if (Skinned(this)) {
    UnbindVertexVariant();
    g_RpDrawState.useVertexShader = 0;
  }
}
