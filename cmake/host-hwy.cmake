# Included by the cross toolchain files. The key search's kernel is written
# with Google Highway, whose headers work alone with static dispatch, so a
# cross build can take the build machine's copy (Debian libhwy-dev). They are
# staged alone in the build tree, so that no other header of the build
# machine comes into the include path, and NIBRING_HWY_INCLUDE points there;
# without the library the kernel is compiled for the build's baseline target.
get_property(nibring_in_try_compile GLOBAL PROPERTY IN_TRY_COMPILE)
if(NOT nibring_in_try_compile AND EXISTS /usr/include/hwy/highway.h)
  set(nibring_hwy_stage ${CMAKE_BINARY_DIR}/host-hwy/include)
  file(MAKE_DIRECTORY ${nibring_hwy_stage})
  if(NOT EXISTS ${nibring_hwy_stage}/hwy)
    file(CREATE_LINK /usr/include/hwy ${nibring_hwy_stage}/hwy SYMBOLIC)
  endif()
  set(NIBRING_HWY_INCLUDE ${nibring_hwy_stage} CACHE PATH "Highway's headers staged for the cross build")
endif()
