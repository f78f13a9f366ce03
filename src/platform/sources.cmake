# No display-free platform services yet.
