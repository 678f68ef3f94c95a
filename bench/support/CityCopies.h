#pragma once
// The generated city written once into a folder of its own, and a data root per repeat count
// whose scene file places every building that many times, each copy one city size further
// along a row of copies. Each root is loaded once untimed when it is made, so that timed loads
// find the heap grown and the files cached, as every load after the game's first does.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "core/CResourcePack.h"
#include "core/CResourcePackWriter.h"
#include "registry/RegisterTypes.h"
#include "scene/chars/PCharacterServices.h"
#include "scene/import/PTokenWriter.h"
#include "scene/world/PLevelContents.h"
#include "support/LevelInstalls.h"
#include "tools/TestCityLoad.h"
#include "tools/levelgen/CityPlan.h"
#include "tools/levelgen/TestCityWriter.h"
#include "scene/chars/SceneCharsEntry.h"
#include "scene/world/SceneWorldEntry.h"

namespace benchsupport {

class CityCopies {
 public:
  // With buildingBodies the buildings are physics bodies, as in the game; without, plain
  // meshes whose geometry the level may combine.
  explicit CityCopies(bool buildingBodies = true) {
    RegisterAllTypes();
    char dir[] = "/tmp/korvanta-bench-city-XXXXXX";
    if (mkdtemp(dir) == nullptr) {
      std::abort();
    }
    m_dir = dir;
    // An empty pack, so that the file functions reach the loose files.
    const std::string packPath = m_dir + "/Torva.rsc";
    CResourcePackWriter writer;
    std::string error;
    if (!writer.Write(packPath, &error)) {
      std::abort();
    }
    m_pack = new CResourcePack(packPath.c_str());
    if (!citygen::WriteTestCity(m_dir + "/base/", buildingBodies)) {
      std::abort();
    }
    StartEntry(SceneWorldEntry());
    StartEntry(SceneCharsEntry());
    InstallLevelServices();
  }

  // The data root of the city with its buildings repeated copies times.
  const std::string& Root(int copies) {
    auto found = m_roots.find(copies);
    if (found != m_roots.end()) {
      return found->second;
    }
    namespace fs = std::filesystem;
    const std::string root = m_dir + "/x" + std::to_string(copies) + "/";
    fs::copy(m_dir + "/base", root, fs::copy_options::recursive);
    const std::string scene =
        root + citygen::GetLevelFolder() + citygen::kSceneName + std::string(".pra");
    std::string bytes;
    {
      std::ifstream in(scene, std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    PTokenWriter w;
    for (int copy = 1; copy < copies; ++copy) {
      const float shift = citygen::GetCitySize() * float(copy);
      for (const citygen::SBuilding& b : citygen::GetBuildings()) {
        w.Begin("CharacterRef",
                (citygen::GetCharRefName(b.name) + "_" + std::to_string(copy)).c_str());
        w.Field("translation").Vec3(b.position.x + shift, b.position.y, b.position.z);
        w.Field("characterFileName").String(b.name.c_str());
        w.End();
      }
    }
    bytes += w.GetBytes();
    std::ofstream(scene, std::ios::binary | std::ios::trunc) << bytes;
    CityLoader warm;
    warm.Load(root, 1);
    warm.Unload();
    return m_roots[copies] = root;
  }

 private:
  std::string m_dir;
  CResourcePack* m_pack = nullptr;
  std::map<int, std::string> m_roots;
};

}  // namespace benchsupport
