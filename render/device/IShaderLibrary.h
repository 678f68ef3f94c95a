#pragma once
#include "core/PInstalled.h"

class CShader;
void EndQuadRun();  // RenderFrame.h

class PNullShaderLibrary;

// The shader library.
class IShaderLibrary {
 public:
  using Null = PNullShaderLibrary;  // the default while no provider is installed
  virtual ~IShaderLibrary() = default;
  virtual void StartShaders() = 0;  // compiles the library once, when it has no context yet
  virtual void ShadowSettingChanged(int shadows) = 0;
  virtual void UnbindPrograms() = 0;
  virtual void RebindPrograms() = 0;
  virtual bool VertexProgramBound() = 0;
  virtual void CameraMatricesChanged() = 0;
  virtual void WorldMatricesChanged() = 0;
  virtual void ShutdownShaders() = 0;
  virtual void* CurrentVertexProgram() = 0;
  virtual void* CurrentFragmentProgram() = 0;
  // Vertex attributes of the current shader: 0 "I.BlendWeight", 1 "I.BlendIndices",
  // 2 "I.Tangent"; false when the shader lacks the parameter.
  virtual bool ShaderAttribArray(CShader* shader, int attribute, bool enable) = 0;
  virtual bool ShaderAttribPointer(CShader* shader, int attribute, int components, unsigned type,
                                   int stride, const void* pointer) = 0;
  virtual void ShaderTextureMatrix(CShader* shader, const float* matrix) = 0;  // "mTexture"
  virtual void SetMatrixParameter(void* parameter, const float* matrix) = 0;
};
// The shader library and the font manager draw past the device: a run of quads ends first.
inline IShaderLibrary& ShaderLibrary() {
  EndQuadRun();
  return PInstalled<IShaderLibrary>::Get();
}
inline void InstallShaderLibrary(IShaderLibrary* library) {
  PInstalled<IShaderLibrary>::Install(library);
}

// The default IShaderLibrary, in place while no provider is installed.
class PNullShaderLibrary : public IShaderLibrary {
 public:
  void StartShaders() override {}
  void ShadowSettingChanged(int shadows) override {}
  void UnbindPrograms() override {}
  void RebindPrograms() override {}
  bool VertexProgramBound() override { return false; }
  void CameraMatricesChanged() override {}
  void WorldMatricesChanged() override {}
  void ShutdownShaders() override {}
  void* CurrentVertexProgram() override { return nullptr; }
  void* CurrentFragmentProgram() override { return nullptr; }
  bool ShaderAttribArray(CShader* shader, int attribute, bool enable) override { return false; }
  bool ShaderAttribPointer(CShader* shader, int attribute, int components, unsigned type,
                           int stride, const void* pointer) override {
    return false;
  }
  void ShaderTextureMatrix(CShader* shader, const float* matrix) override {}
  void SetMatrixParameter(void* parameter, const float* matrix) override {}
};
