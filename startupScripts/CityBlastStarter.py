# Starts the explosion of the level "testCity" once its layer is set up,
# and the physics blast of the park with it.
import torva


class CityBlastStarter(ScriptObject):
    def PostInitOnce(self):
        level = torva.GetCurrentLevel()
        trigger = level.GetDNodeByName("cityBlastTrigger") if level else None
        if trigger:
            trigger.SetPlay(1)
        group = level.GetMainGroup() if level else None
        ref = group.GetNodeByName("cityPushRef") if group else None
        character = ref.GetCharacter() if ref else None
        blast = character.GetNodeByName("cityPushBlast") if character else None
        if blast:
            blast.EventIn("trigger", blast)
