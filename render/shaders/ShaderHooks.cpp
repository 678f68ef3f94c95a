/*
 * Connects the render device's shader hooks to g_ShaderMaster, the current-shader pointers and the
 * parameter uploads. The hooks object keeps no state of its own: each call is passed on or
 * answered from those globals. Attribute calls go through AttributeOf, and their false result
 * tells the device that the shader has no such input.
 */
#include "render/device/IShaderLibrary.h"
#include "render/shaders/CShaderMaster.h"

namespace {

tagSHADERPROGRAM* VertexRecord(CShader* shader) {
  return shader != nullptr ? &shader->m_program : nullptr;
}

// The handle of vertex attribute 0 "I.BlendWeight", 1 "I.BlendIndices" or 2 "I.Tangent" of
// the shader's vertex program; null when it has none.
CGparameter AttributeOf(CShader* shader, int attribute) {
  tagSHADERPROGRAM* r = VertexRecord(shader);
  // The range check keeps the index below within the three attribute handles, which must stay
  // consecutive from SP_BlendWeight in the order weight, indices, tangent.
  if (r == nullptr || attribute < 0 || attribute > 2 || g_ShaderLanguageMode != 0) {
    return nullptr;
  }
  return r->params[SP_BlendWeight + attribute];
}

// The library as the render device reaches it.
class ShaderMasterHooks final : public IShaderLibrary {
 public:
  void StartShaders() override {
    // The context doubles as the started mark, so a repeated start does nothing while one exists.
    if (g_ShaderContext == nullptr) {
      g_ShaderMaster.Init();
    }
  }
  void ShadowSettingChanged(int) override { UpdateShadowShaderFlags(); }
  void UnbindPrograms() override {
    // Only the profiles are switched off. The current-shader pointers stay as they are, and
    // RebindPrograms reads them to decide which stages to switch on again.
    cgGLDisableProfile(cgGLGetLatestProfile(CG_GL_VERTEX));
    cgGLDisableProfile(cgGLGetLatestProfile(CG_GL_FRAGMENT));
  }
  void RebindPrograms() override {
    if (g_pCurrentVertexShader != nullptr) {
      cgGLEnableProfile(cgGLGetLatestProfile(CG_GL_VERTEX));
    }
    if (g_pCurrentPixelShader != nullptr) {
      cgGLEnableProfile(cgGLGetLatestProfile(CG_GL_FRAGMENT));
    }
  }
  bool VertexProgramBound() override { return g_pCurrentVertexShader != nullptr; }
  void CameraMatricesChanged() override { BroadcastViewMatrices(); }
  void WorldMatricesChanged() override { BroadcastWorldMatrix(); }
  void ShutdownShaders() override { g_ShaderMaster.Shutdown(); }
  // The untyped pointer is the CShader object, not the Cg program handle inside it.
  void* CurrentVertexProgram() override { return g_pCurrentVertexShader; }
  void* CurrentFragmentProgram() override { return g_pCurrentPixelShader; }
  bool ShaderAttribArray(CShader* shader, int attribute, bool enable) override {
    CGparameter p = AttributeOf(shader, attribute);
    if (p == nullptr) {
      return false;
    }
    if (enable) {
      cgGLEnableClientState(p);
    } else {
      cgGLDisableClientState(p);
    }
    return true;
  }
  bool ShaderAttribPointer(CShader* shader, int attribute, int components, unsigned type,
                           int stride, const void* pointer) override {
    CGparameter p = AttributeOf(shader, attribute);
    if (p == nullptr) {
      return false;
    }
    // Cg keeps the pointer and reads the data at draw time, so the memory or bound buffer must
    // live until the draw. The array also has to be enabled through ShaderAttribArray.
    cgGLSetParameterPointer(p, components, type, stride, pointer);
    return true;
  }
  void ShaderTextureMatrix(CShader* shader, const float* matrix) override {
    tagSHADERPROGRAM* r = VertexRecord(shader);
    if (r != nullptr) {
      // SetShaderMatrix itself skips a null handle, so a program without this parameter needs no
      // check here.
      SetShaderMatrix(r->params[SP_mTexture], matrix);
    }
  }
  void SetMatrixParameter(void* parameter, const float* matrix) override {
    SetShaderMatrix(static_cast<CGparameter>(parameter), matrix);
  }
};

ShaderMasterHooks g_hooks;

}  // namespace

IShaderLibrary& ShaderLibraryProvider() { return g_hooks; }
