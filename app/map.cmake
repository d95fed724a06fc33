# Library of the map area.
