/*
 * Runs a shared-character server whose char refs drive the cars of a traffic way. The pre-init
 * pass registers the server with the level's traffic manager and its named way, and the init pass
 * makes one car per char count. StartServing opens the gate for ApplyVisible, which pairs car i
 * with worker i, or draws straight from the pool when there are no workers. Cars are owned here
 * and deleted in the destructor.
 */
#include "scene/chars/PTrafficCharServer.h"

#include "engine/PNodeDescription.h"
#include "scene/chars/POCharRef.h"
#include "scene/nodes/PGroup.h"
#include "scene/curves/PTraffic.h"

PNODE_DESCRIPTION(PTrafficCharServer) {
  using S = PTrafficCharServer;
  static constexpr PClassRow kRows[] = {
      Attr::String<&S::GetTrafficWayName, &S::SetTrafficWayName>("TrafficWayName").Listed(6),
      Attr::Bool<&S::GetRotateYOnly, &S::SetRotateYOnly>("RotateYOnly").Listed(7),
      Attr::Bool<&S::GetVisible, &S::SetVisible>("Visible").Listed(8),
      Script::Method<&S::GetTrafficWayName>("GetTrafficWayName"),
      Script::Action<&S::SetTrafficWayName>("SetTrafficWayName"),
      Script::Method<&S::GetRotateYOnly>("GetRotateYOnly"),
      Script::Action<&S::SetRotateYOnly>("SetRotateYOnly"),
      Script::Action<&S::SetVisible>("SetVisible"),
      Script::Method<&S::GetVisible>("GetVisible"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "TrafficCharServer",
      .rows = kRows,
  };
};
PNODE_DEFINE(PTrafficCharServer);

namespace {

// The traffic classes' view of their char servers.
class TrafficServers final : public ITrafficCharServers {
 public:
  // A behaviour of another type is ignored.
  void SetVisible(PBehaviour* server, int visible) override {
    if (server->IsOfType(PTrafficCharServer::s_typeId)) {
      static_cast<PTrafficCharServer*>(server)->SetVisible(visible);
    }
  }
  void StartServing(PBehaviour* server) override {
    if (server->IsOfType(PTrafficCharServer::s_typeId)) {
      static_cast<PTrafficCharServer*>(server)->StartServing();
    }
  }
};

TrafficServers g_servers;

}  // namespace

ITrafficCharServers& TrafficCharServersProvider() { return g_servers; }

PTrafficCharServer::~PTrafficCharServer() {
  PTrafficWay* way = m_way.Get();
  // The way lets go of each car before the delete, so it is not asked to remove a freed pointer.
  for (PTrCarData* car : m_cars) {
    if (way != nullptr) {
      way->RemoveCar(car);
    }
    delete car;
  }
  m_cars.Clear();
  if (PLevelTraffic* manager = m_manager.Get()) {
    manager->RemoveTrafficCharServer(this);
  }
}

void PTrafficCharServer::PreInitOnce(PDNode* group) {
  PSharedCharacterServer::PreInitOnce(group);
  m_manager = TrafficLevel().GetLevelTraffic();
  if (PLevelTraffic* manager = m_manager.Get()) {
    manager->AddTrafficCharServer(this);
  }
  PGroup* owner = GroupForPass(group, this);
  PDNode* node = owner != nullptr ? owner->GetDependencyNodeByName(m_wayName.c_str()) : nullptr;
  // A missing node or one of another type leaves the way null; the cars are then made without one.
  m_way = node != nullptr && node->IsOfType(PTrafficWay::s_typeId) ? static_cast<PTrafficWay*>(node)
                                                                   : nullptr;
  if (PTrafficWay* way = m_way.Get()) {
    way->AddTrafficCharServer(this);
  }
}

void PTrafficCharServer::InitOnce(PDNode* group) {
  PSharedCharacterServer::InitOnce(group);
  PTrafficWay* way = m_way.Get();
  // Counting starts at the cars already held, so a repeated pass only tops up: with 3 cars and a
  // count of 5, two are made.
  for (int i = m_cars.GetCount(); i < GetCharCount(); ++i) {
    auto* car = new PTrCarData;
    car->SetRotateYOnly(m_rotateYOnly);
    if (way != nullptr) {
      car->AttachToWay(way);
    }
    m_cars.Add(car);
  }
}

void PTrafficCharServer::FinalCleanup() {
  // Hiding comes first, while the workers and the pool's behaviour are still joined to the server;
  // the base clean-up ends both.
  SetVisible(0);
  if (PLevelTraffic* manager = m_manager.Get()) {
    manager->RemoveTrafficCharServer(this);
  }
  m_manager = nullptr;
  PSharedCharacterServer::FinalCleanup();
  for (PTrCarData* car : m_cars) {
    car->Reset();
  }
}

void PTrafficCharServer::StartServing() {
  // Set before ApplyVisible, which skips the cars while it is 0. A visibility chosen earlier takes
  // effect on them here.
  m_started = 1;
  ApplyVisible();
}

void PTrafficCharServer::SetVisible(int visible) {
  // An unchanged value must stop here: showing twice without workers would draw a second char ref
  // for every car.
  if (visible == m_visible) {
    return;
  }
  m_visible = visible;
  ApplyVisible();
}

void PTrafficCharServer::ApplyVisible() {
  if (m_started != 0) {
    PNodeHandleArray<PBehaviour>& workers = GetBehaviours();
    const bool bound = workers.GetCount() > 0;
    for (int i = 0; i < m_cars.GetCount(); ++i) {
      PTrCarData* car = m_cars[i];
      PBehaviour* worker = bound && i < workers.GetCount() ? workers.Get(i) : nullptr;
      if (m_visible != 0) {
        if (!bound) {
          GetCharRef(nullptr);
        } else if (worker != nullptr) {
          worker->SetActive(true);
        }
        // Read within the same turn, since the next hand-out replaces the last given char ref.
        if (POCharRef* charRef = GetLastGivenCharRef()) {
          car->Attach(charRef);
        }
      } else if (!bound) {
        if (PObject* charRef = car->GetCharRef()) {
          GiveBackCharRef(charRef->AsCharRef());
          car->Detach();
        }
      } else if (worker != nullptr && worker->GetActive()) {
        worker->SetActive(false);
        car->Detach();
      }
    }
  }
  // The way follows the flag even before serving has started.
  if (PTrafficWay* way = m_way.Get()) {
    way->SetVisible(m_visible);
  }
}
