# cmake -DPRUNE=<PruneStage.cmake> -DWORK=<scratch folder> -P StagePruneTest.cmake
file(REMOVE_RECURSE "${WORK}")
set(stage "${WORK}/stage")
set(root "${WORK}/generated/levels")
set(failures "")

function(put path)
  file(WRITE "${path}" "x")
endfunction()

# A listed file, a listed file's neighbour taken off the list, a generator's current and
# stale outputs (the stale one was written by an earlier run and is not in its root now), a
# file beside a listed one in a folder both share, and one in a folder no step writes.
put("${stage}/Data/scripts/kept.py")
put("${stage}/Data/scripts/dropped.py")
put("${stage}/Data/levels/city/current.pbl")
put("${root}/Data/levels/city/current.pbl")
put("${stage}/Data/levels/city/stale.pbl")
put("${stage}/Data/startupScripts/Listed.py")
put("${stage}/Data/startupScripts/FromLevels.py")
put("${root}/Data/startupScripts/FromLevels.py")
put("${stage}/Data/old/left.txt")
file(WRITE "${WORK}/stage.manifest"
  "file Data/scripts/kept.py\nfile Data/startupScripts/Listed.py\nroot ${root}\n")

execute_process(COMMAND ${CMAKE_COMMAND} -DSTAGE=${stage} -DMANIFEST=${WORK}/stage.manifest
                        -P ${PRUNE}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the prune failed: ${output}")
endif()
foreach(path Data/scripts/kept.py Data/levels/city/current.pbl Data/startupScripts/Listed.py
             Data/startupScripts/FromLevels.py)
  if(NOT EXISTS "${stage}/${path}")
    string(APPEND failures "  ${path} was removed although it is built\n")
  endif()
endforeach()
foreach(path Data/scripts/dropped.py Data/levels/city/stale.pbl Data/old/left.txt)
  if(EXISTS "${stage}/${path}")
    string(APPEND failures "  ${path} stayed although nothing builds it\n")
  endif()
  if(NOT output MATCHES "${path} is no longer built")
    string(APPEND failures "  no line names the removal of ${path}\n")
  endif()
endforeach()

# A manifest it cannot read is an error, not an empty list that would empty the stage.
execute_process(COMMAND ${CMAKE_COMMAND} -DSTAGE=${stage} -DMANIFEST=${WORK}/missing.manifest
                        -P ${PRUNE}
                RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
if(result EQUAL 0 OR NOT EXISTS "${stage}/Data/scripts/kept.py")
  string(APPEND failures "  a missing manifest did not fail the prune, or it removed files\n")
endif()

if(NOT failures STREQUAL "")
  message(FATAL_ERROR "content stage prune:\n${failures}")
endif()
message(STATUS "content stage prune: 3 stale files removed, 4 built ones kept")
