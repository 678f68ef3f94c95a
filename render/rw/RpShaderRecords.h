#pragma once
#include "render/shaders/CShader.h"

// The program record of a shader's pixel stage: a pipeline's pixel program, else its own.
inline tagSHADERPROGRAM* PixelRecord(CShader* shader) {
  if (auto* pipeline = dynamic_cast<CShaderPipeline*>(shader)) {
    return &pipeline->m_pixel;
  }
  return &shader->m_program;
}
