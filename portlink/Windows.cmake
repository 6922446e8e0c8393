# Portlink.dll: see below.
