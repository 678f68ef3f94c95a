# A small scene built through the module "torva": a crate dropped onto the ground, two boxes
# glued by a fixed joint, and a car that drives off. give_shape, init and wait_step are
# the test's: a level file would give the shapes, the level's start would initialise the
# nodes and the game's frame time would let each step end.


def body(character, name, at, half, mass):
    actor = CreatePPxActor(name)
    give_shape(actor, GetPPxShapeType(), Vec3(half[0], half[1], half[2]), mass)
    actor.SetStatic(0)
    actor.SetPosition(Vec3(at[0], at[1], at[2]))
    actor.SetInitialPosition(Vec3(at[0], at[1], at[2]))
    character.AddChild(actor)
    return actor


def build():
    crates = CreatePCharacter('crates')
    body(crates, 'drop', (10.0, 3.0, 0.0), (0.5, 0.5, 0.5), 10.0)
    body(crates, 'A', (15.0, 3.0, 0.0), (0.5, 0.5, 0.5), 10.0)
    body(crates, 'B', (16.0, 3.0, 0.0), (0.5, 0.5, 0.5), 10.0)
    marker = CreatePObject('glue')
    give_shape(marker, GetPShapeType(), Vec3(0.1, 0.1, 0.1), 0.0)
    marker.SetPosition(Vec3(15.5, 3.0, 0.0))
    crates.AddChild(marker)
    joint = CreatePPxFixedJoint('glue')
    joint.SetBreakable(0)
    crates.AddChild(joint)
    init(crates)

    car = CreatePCharacter('car')
    chassis = body(car, 'body', (0.0, 0.0, 0.0), (0.9, 0.3, 2.0), 1000.0)
    wheels = ((0.8, -0.4, 1.3), (-0.8, -0.4, 1.3), (0.8, -0.4, -1.3), (-0.8, -0.4, -1.3))
    for i, at in enumerate(wheels):
        disc = CreatePObject('wheelObject%d' % i)
        give_shape(disc, GetPPxShapeType(), Vec3(0.15, 0.35, 0.35), 0.0)
        disc.SetPosition(Vec3(at[0], at[1], at[2]))
        car.AddChild(disc)
        wheel = CreatePPxWheel('wheel%d' % i)
        wheel.SetWheelObjectName('wheelObject%d' % i)
        car.AddChild(wheel)
    vehicle = CreatePPxVehicle('vehicle')
    vehicle.SetAcceleration(0.6)
    car.AddChild(vehicle)
    init(car)
    return crates, car, joint, vehicle


def run(physics, crates, joint, vehicle, frames):
    physics.ScheduleReset()
    drop = crates.GetChildByName('drop')
    a = crates.GetChildByName('A')
    b = crates.GetChildByName('B')
    for i in range(frames):
        wait_step(physics)
        physics.FrameMove(1.0 / 60.0)
        vehicle.FrameMove(1.0 / 60.0)
        if i == 60:
            # The level has settled its bodies where they stood: let the crates go.
            drop.SetSleep(0)
            a.SetSleep(0)
    wait_step(physics)
    physics.FrameMove(1.0 / 60.0)
    glued = joint.GetPxActor0() is not None and joint.GetPxActor1() is not None
    car = vehicle.GetBodyActor().GetWorldPosition()
    gap = b.GetWorldPosition().x - a.GetWorldPosition().x
    return {'drop': drop.GetWorldPosition().y, 'A': a.GetWorldPosition().y,
            'gap': gap, 'B': b.GetWorldPosition().y, 'glued': glued, 'car': (car.x, car.y, car.z),
            'state': vehicle.GetStateIndex()}
