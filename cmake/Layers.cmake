# The product libraries and their layer ranks, lowest first. A library links and includes only
# libraries of its own rank or lower; the platform stand-ins reach only platform_os and system
# libraries. Every korvanta_library must be listed here, and every folder of product code in
# the folder table below. tools/layercheck checks the graph, the sources' includes and the
# sources' folders against these tables (the build writes them to layers.json).

# Rank names in order; a rank marked "isolated" links no other library of its own rank. The
# scene rank is ordered in sub-ranks, checked like ranks: the feature subsystems, the scene
# nodes, the level and what it loads, the world and what draws it. The level editor sits
# between the game module and the game, whose sub-ranks are ordered alike: its world (and the
# controller mapping under it), the campaign, the front end, and the game master with the
# game's registration.
set(KORVANTA_LAYER_RANKS
  os
  platform
  core
  render
  services
  engine
  scene.features
  scene.nodes
  scene.level
  scene.world
  gamemodule
  editor
  game.world
  game.campaign
  game.frontend
  game.master
  app
)
set(KORVANTA_LAYER_ISOLATED platform)

# library  rank
set(KORVANTA_LAYER_TABLE
  # The operating system's stand-in, and the stand-ins of outside SDKs above it
  platform_os      os
  platform_mspace  platform
  platform_input   platform
  platform_steam   platform
  platform_media   platform
  platform_px      platform
  platform_collide platform
  # The shading-language runtime over GLSL
  platform_shader  platform
  platform_glyphs  platform
  core             core
  # The crash handler and its instruction decoder
  core_crash       core
  # The sound device over OpenAL
  audio_device     core
  # The content tool of the bundled sounds
  tools_wavegen    core
  # The particle simulation and its worker threads, over core only
  gfx_particles_sim core
  # The Rw streams, the streams over them, the render device and what needs only those
  render_rw        render
  render_stream    render
  render_device    render
  render_strips    render
  render_paths     render
  tools_picturegen render
  tools_mediagen   render
  tools_qmrbuild   render
  # The shader library over the shading-language runtime
  render_shaders   render
  # Waves, wave dictionaries and virtual voices over the sound device
  audio_rw         render
  # Fonts, text and sprites, and the font content tool
  render_text      render
  tools_fontgen    render
  # The input hub, the Steam layer and the save folder
  services         services
  # The media players over the media stand-in
  services_media   services
  # The debug menu widget and the application's camera set
  services_debug   services
  engine           engine
  engine_script    engine
  engine_debug     engine
  engine_game      engine
  # Level replay: recorders, player and editor
  engine_replay    engine
  # The engine master drives the scene through the main group's view
  engine_master    engine
  # The scene and the feature subsystems
  anim             scene.features
  # The animation controller, its clip blender, channels and clip mapper
  anim_control     scene.level
  scene_setters    scene.features
  scene_level      scene.level
  # Token scene files, group and level texture dictionaries
  scene_import     scene.level
  # Entities, entity definitions and the level's entity list
  scene_entities   scene.nodes
  # Scene nodes: objects, shapes, groups, joints, switches, physics interfaces
  scene_nodes      scene.nodes
  # Curves, curve collision and motion paths
  scene_curves     scene.nodes
  # The physics glue over the physics stand-in
  physics          scene.features
  # Graphics features: the resource master, its texts and configuration lists, textures and materials
  gfx              scene.features
  # The render queues, decals and the decal projector, above the scene nodes
  gfx_queues       scene.nodes
  # The plane, billboard, line and effect shapes with the warp effect and its pass, and the input
  # maps of shapes and effects, above the scene nodes
  gfx_shapes       scene.nodes
  # The level octree of char refs, the collision master and collision groups
  scene_query      scene.nodes
  # Characters, char refs, the level's character list and character definitions
  scene_chars      scene.level
  # Players, the mixer, transform, dynamics and blend-shape behaviours, above the characters
  anim_play        scene.level
  # The level physics: the level's scene, steppers, events and tables, above the characters
  physics_level    scene.level
  # The engine's input maps and their creator, above every class they drive
  anim_maps        scene.world
  # Cameras, the camera master and blender, lights and the level light
  gfx_camera       scene.level
  # The particle master, emitters and their modules, beside the cameras
  gfx_particles    scene.level
  # World nodes and the level's contents provider, above the level, the nodes, the queries,
  # the curves and the cameras
  scene_world      scene.world
  # The level's render passes
  scene_render     scene.world
  # Render targets with their cameras, the shadow map, the shadow behaviour and image shadow
  gfx_targets      scene.world
  # Mesh combining over the characters, the level and its import side
  gfx_combine      scene.world
  # The text master and the bitmap fonts
  ui               scene.features
  # Sound effects and voice infos, the audio master, streams and music pools
  audio            scene.features
  # Sound behaviours, the music location behaviour and the 3D sound node of models
  audio_nodes      scene.level
  # The 3D text shape and the loading screen's scene
  gfx_text         scene.world
  # The object emitter and the special effects, over the particles, characters and physics
  gfx_effects      scene.world
  # Vehicles, their wheels, paths, drivers and triggers, over the level physics and effects
  physics_vehicles scene.world
  # Menus: menu items, menus, item styles and the level's menu helper, over the 3D texts and
  # the characters
  ui_menu          scene.world
  # The game module: game state, level location and the level flow
  gamemodule       gamemodule
  # Registers every module's classes
  registry         gamemodule
  # The level editor: its classes so far
  editor           editor
  # The game's controller mapping, under everything of the game
  game_input       game.world
  # The game's world: the route walkers
  game_world       game.world
  # The game state, the mission catalogue and its records, the game's level locations and the
  # game's class list
  game_campaign    game.campaign
  # The front end's answer handlers
  game_frontend    game.frontend
  # The game's class list and its registration, over every module of the game
  game_registry    game.master
  # The game master and the game's module
  game_master      game.master
  # The content tool of the levels, with every module's classes registered through their
  # entries, the game's too
  tools_levelgen   game.master
  # The application shell
  app              app
)

# folder  rank: the rank of every folder of product code. A folder not listed takes the rank of
# the nearest listed folder above it; every source and header of a library sits in a folder of
# its library's rank, and a file includes only headers of folders of its own rank or lower.
set(KORVANTA_LAYER_FOLDERS
  platform            platform
  platform/os         os
  core                core
  render              render
  services            services
  engine              engine
  anim                scene.features
  physics             scene.features
  gfx                 scene.features
  ui                  scene.features
  audio               scene.features
  audio/device        core
  audio/rw            render
  audio/nodes         scene.level
  scene/setters       scene.features
  scene/nodes         scene.nodes
  scene/curves        scene.nodes
  scene/entities      scene.nodes
  scene/query         scene.nodes
  gfx/queues          scene.nodes
  gfx/shapes          scene.nodes
  anim/control        scene.level
  anim/play           scene.level
  anim/maps           scene.world
  scene/level         scene.level
  scene/import        scene.level
  scene/chars         scene.level
  physics/level       scene.level
  physics/vehicles    scene.world
  gfx/camera          scene.level
  gfx/particles       scene.level
  gfx/particles/sim   core
  scene/world         scene.world
  scene/render        scene.world
  gfx/targets         scene.world
  gfx/text            scene.world
  gfx/combine         scene.world
  gfx/effects         scene.world
  ui/menu             scene.world
  gamemodule          gamemodule
  registry            gamemodule
  editor              editor
  game/input          game.world
  game/world          game.world
  game/campaign       game.campaign
  game/frontend       game.frontend
  game/registry       game.master
  game/master         game.master
  app                 app
  # The content tools: each tool's folder at the rank of what it builds on
  tools/packbuild     core
  tools/wavegen       core
  tools/qmrbuild      render
  tools/mediagen      render
  tools/picturegen    render
  tools/fontgen       render
  tools/textsgen      engine
  tools/configpack    game.master
  tools/levelgen      game.master
)

# korvanta_layer_rank(<library> <out-var>): the rank name of a product library; an unlisted
# library stops the configuration.
function(korvanta_layer_rank name out)
  set(items ${KORVANTA_LAYER_TABLE})
  while(items)
    list(POP_FRONT items lib rank)
    if(lib STREQUAL name)
      set(${out} ${rank} PARENT_SCOPE)
      return()
    endif()
  endwhile()
  message(FATAL_ERROR "korvanta_library(${name}): not in the layer table of cmake/Layers.cmake")
endfunction()

# Records one library for layers.json (called by korvanta_library).
function(korvanta_layer_record name rank sources headers deps private_deps)
  set(files)
  foreach(source IN LISTS sources)
    get_filename_component(path ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND files "\"${path}\"")
  endforeach()
  list(JOIN files ", " files)
  set(owned)
  foreach(header IN LISTS headers)
    get_filename_component(path ${header} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND owned "\"${path}\"")
  endforeach()
  list(JOIN owned ", " owned)
  set(public)
  foreach(dep IN LISTS deps)
    list(APPEND public "\"${dep}\"")
  endforeach()
  list(JOIN public ", " public)
  set(private)
  foreach(dep IN LISTS private_deps)
    list(APPEND private "\"${dep}\"")
  endforeach()
  list(JOIN private ", " private)
  set_property(GLOBAL APPEND PROPERTY KORVANTA_LAYER_ENTRIES
    "    \"${name}\": {\"rank\": \"${rank}\", \"dir\": \"${CMAKE_CURRENT_SOURCE_DIR}\", \"sources\": [${files}], \"headers\": [${owned}], \"deps\": [${public}], \"private_deps\": [${private}]}")
endfunction()

# Writes <build>/layers.json: the ranks and every recorded library. Called once, after every
# folder is added.
function(korvanta_layer_write)
  get_property(entries GLOBAL PROPERTY KORVANTA_LAYER_ENTRIES)
  list(JOIN entries ",\n" entries)
  set(ranks)
  foreach(rank IN LISTS KORVANTA_LAYER_RANKS)
    list(APPEND ranks "\"${rank}\"")
  endforeach()
  list(JOIN ranks ", " ranks)
  set(isolated)
  foreach(rank IN LISTS KORVANTA_LAYER_ISOLATED)
    list(APPEND isolated "\"${rank}\"")
  endforeach()
  list(JOIN isolated ", " isolated)
  set(table)
  set(items ${KORVANTA_LAYER_TABLE})
  while(items)
    list(POP_FRONT items lib rank)
    list(APPEND table "\"${lib}\": \"${rank}\"")
  endwhile()
  list(JOIN table ", " table)
  set(folders)
  set(items ${KORVANTA_LAYER_FOLDERS})
  while(items)
    list(POP_FRONT items folder rank)
    list(APPEND folders "\"${folder}\": \"${rank}\"")
  endwhile()
  list(JOIN folders ", " folders)
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/layers.json CONTENT
"{
  \"root\": \"${PROJECT_SOURCE_DIR}\",
  \"binary\": \"${PROJECT_BINARY_DIR}\",
  \"ranks\": [${ranks}],
  \"isolated\": [${isolated}],
  \"table\": {${table}},
  \"folders\": {${folders}},
  \"libraries\": {
${entries}
  }
}
" @ONLY)
endfunction()
