# Library of the small controls area.
