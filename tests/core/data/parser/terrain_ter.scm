terrain
