# The pack tool prints the pack's digest, so it needs the network module's SHA-256.
target_link_libraries(make_pack PRIVATE hv_net)
