# Adds every source below the calling folder to the app library.
file(GLOB_RECURSE _brivana_sources CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
target_sources(app PRIVATE ${_brivana_sources})
