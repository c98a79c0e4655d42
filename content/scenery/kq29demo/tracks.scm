// the tracks of the demo line
// track A runs towards +z; its buffer stop at the south end
node -1 0 *a_south track normal 20 1.435 0.15 25 20 0 flat vis kq29demo/rail 4 kq29demo/ballast 0.2 0.5 1.1
  -2.25 0 -20  0  0 0 0  0 0 0  -2.25 0 0  0  0
  velocity 20
  endtrack
node -1 0 a_01 track normal 430 1.435 0.15 25 20 0 flat vis kq29demo/rail 4 kq29demo/ballast 0.2 0.5 1.1
  -2.25 0 0  0  0 0 0  0 0 0  -2.25 0 430  0  0
  velocity 100 event2 a1_read
  endtrack
// the first crossover, from track A to track B
node -1 0 a_x1 track switch 20.98 1.435 0.15 25 20 0 flat vis kq29demo/rail 4 kq29demo/ballast 0.2 0.5 1.1
  -2.25 0 430  0  0 0 0  0 0 0  -2.25 0 450.982  0  0
  -2.25 0 430  0  0 0 7.01  -0.774 0 -6.967  -1.088 0 450.982  0  190
  velocity 40
  endtrack
node -1 0 a_02 track normal 139.02 1.435 0.15 25 20 0 flat vis kq29demo/rail 4 kq29demo/ballast 0.2 0.5 1.1
  -2.25 0 450.982  0  0 0 0  0 0 0  -2.25 0 590  0  0
  velocity 60 eventall2 a1_stop
  endtrack
// the platform track of Millbrook on A
node -1 0 a_station track normal 230 1.435 0.15 25 20 0 flat vis kq29demo/rail 4 kq29demo/ballast 0.2 0.5 1.1
  -2.25 0 590  0  0 0 0  0 0 0  -2.25 0 820  0  0
  velocity 60 event2 a2_read event2 a_millbrook_read
  endtrack
node -1 0 a_03 track normal 50 1.435 0.15 25 20 0 flat vis kq29demo/rail 4 kq29demo/ballast 0.2 0.5 1.1
  -2.25 0 820  0  0 0 0  0 0 0  -2.25 0 870  0  0
  velocity 60
  endtrack
// the second crossover
node -1 0 a_x2 track switch 20.98 1.435 0.15 25 20 0 flat vis kq29demo/rail 4 kq29demo/ballast 0.2 0.5 1.1
  -2.25 0 870  0  0 0 0  0 0 0  -2.25 0 890.982  0  0
  -2.25 0 870  0  0 0 7.01  -0.774 0 -6.967  -1.088 0 890.982  0  190
  velocity 40
  endtrack
node -1 0 a_04 track normal 609.02 1.435 0.15 25 20 0 flat vis kq29demo/rail 4 kq29demo/ballast 0.2 0.5 1.1
  -2.25 0 890.982  0  0 0 0  0 0 0  -2.25 0 1500  0  0
  velocity 100 eventall2 a2_stop
  endtrack
node -1 0 x1_diagonal track normal 19.7 1.435 0.15 25 20 0 flat vis kq29demo/rail 4 kq29demo/ballast 0.2 0.5 1.1
  -1.088 0 450.982  0  0 0 0  0 0 0  1.088 0 470.564  0  0
  velocity 40
  endtrack
node -1 0 x2_diagonal track normal 19.7 1.435 0.15 25 20 0 flat vis kq29demo/rail 4 kq29demo/ballast 0.2 0.5 1.1
  -1.088 0 890.982  0  0 0 0  0 0 0  1.088 0 910.564  0  0
  velocity 40
  endtrack
// the curve, canted in its middle
node -1 0 a_c1 track normal 69.66 1.435 0.15 25 20 0 flat vis kq29demo/rail 4 kq29demo/ballast 0.2 0.5 1.1
  -2.25 0 1500  0  0 0 23.221  1.62 0 -23.164  -4.68 0 1569.6  2.3  997.8
  velocity 100
  endtrack
node -1 0 a_c2 track normal 208.97 1.435 0.15 25 20 0 flat vis kq29demo/rail 4 kq29demo/ballast 0.2 0.5 1.1
  -4.68 0 1569.6  2.3  -4.863 0 69.55  19.217 0 -67.019  -40.901 0 1775.017  2.3  997.8
  velocity 100
  endtrack
node -1 0 a_c3 track normal 69.66 1.435 0.15 25 20 0 flat vis kq29demo/rail 4 kq29demo/ballast 0.2 0.5 1.1
  -40.901 0 1775.017  2.3  -6.401 0 22.322  7.942 0 -21.821  -62.422 0 1841.251  0  997.8
  velocity 100
  endtrack
node -1 0 a_05 track normal 800 1.435 0.15 25 20 0 flat vis kq29demo/rail 4 kq29demo/ballast 0.2 0.5 1.1
  -62.422 0 1841.251  0  0 0 0  0 0 0  -336.038 0 2593.005  0  0
  velocity 100 event2 a_northend_read
  endtrack
node -1 0 *a_north track normal 20 1.435 0.15 25 20 0 flat vis kq29demo/rail 4 kq29demo/ballast 0.2 0.5 1.1
  -336.038 0 2593.005  0  0 0 0  0 0 0  -342.878 0 2611.799  0  0
  velocity 20
  endtrack
// track B runs the other way, from its buffer stop at the north end
node -1 0 *b_north track normal 20 1.435 0.15 25 20 0 flat vis kq29demo/rail 4 kq29demo/ballast 0.2 0.5 1.1
  -338.65 0 2613.338  0  0 0 0  0 0 0  -331.809 0 2594.544  0  0
  velocity 20
  endtrack
node -1 0 b_05 track normal 800 1.435 0.15 25 20 0 flat vis kq29demo/rail 4 kq29demo/ballast 0.2 0.5 1.1
  -331.809 0 2594.544  0  0 0 0  0 0 0  -58.193 0 1842.79  0  0
  velocity 100
  endtrack
node -1 0 b_c3 track normal 69.97 1.435 0.15 25 20 0 flat vis kq29demo/rail 4 kq29demo/ballast 0.2 0.5 1.1
  -58.193 0 1842.79  0  7.978 0 -21.919  -6.429 0 22.422  -36.575 0 1776.258  -2.3  1002.2
  velocity 100
  endtrack
node -1 0 b_c2 track normal 209.91 1.435 0.15 25 20 0 flat vis kq29demo/rail 4 kq29demo/ballast 0.2 0.5 1.1
  -36.575 0 1776.258  -2.3  19.304 0 -67.321  -4.885 0 69.864  -0.191 0 1569.913  -2.3  1002.2
  velocity 100
  endtrack
node -1 0 b_c1 track normal 69.97 1.435 0.15 25 20 0 flat vis kq29demo/rail 4 kq29demo/ballast 0.2 0.5 1.1
  -0.191 0 1569.913  -2.3  1.627 0 -23.269  0 0 23.326  2.25 0 1500  0  1002.2
  velocity 100
  endtrack
node -1 0 b_04 track normal 568.45 1.435 0.15 25 20 0 flat vis kq29demo/rail 4 kq29demo/ballast 0.2 0.5 1.1
  2.25 0 1500  0  0 0 0  0 0 0  2.25 0 931.546  0  0
  velocity 100 event2 b1_read
  endtrack
node -1 0 b_x2 track switch 20.98 1.435 0.15 25 20 0 flat vis kq29demo/rail 4 kq29demo/ballast 0.2 0.5 1.1
  2.25 0 931.546  0  0 0 0  0 0 0  2.25 0 910.564  0  0
  2.25 0 931.546  0  0 0 -7.01  0.774 0 6.967  1.088 0 910.564  0  190
  velocity 40
  endtrack
node -1 0 b_03 track normal 80.56 1.435 0.15 25 20 0 flat vis kq29demo/rail 4 kq29demo/ballast 0.2 0.5 1.1
  2.25 0 910.564  0  0 0 0  0 0 0  2.25 0 830  0  0
  velocity 60 eventall2 b1_stop
  endtrack
// the platform track of Millbrook on B
node -1 0 b_station track normal 240 1.435 0.15 25 20 0 flat vis kq29demo/rail 4 kq29demo/ballast 0.2 0.5 1.1
  2.25 0 830  0  0 0 0  0 0 0  2.25 0 590  0  0
  velocity 60 event2 b2_read event2 b_millbrook_read
  endtrack
node -1 0 b_02 track normal 98.45 1.435 0.15 25 20 0 flat vis kq29demo/rail 4 kq29demo/ballast 0.2 0.5 1.1
  2.25 0 590  0  0 0 0  0 0 0  2.25 0 491.546  0  0
  velocity 60
  endtrack
node -1 0 b_x1 track switch 20.98 1.435 0.15 25 20 0 flat vis kq29demo/rail 4 kq29demo/ballast 0.2 0.5 1.1
  2.25 0 491.546  0  0 0 0  0 0 0  2.25 0 470.564  0  0
  2.25 0 491.546  0  0 0 -7.01  0.774 0 6.967  1.088 0 470.564  0  190
  velocity 40
  endtrack
node -1 0 b_01 track normal 470.56 1.435 0.15 25 20 0 flat vis kq29demo/rail 4 kq29demo/ballast 0.2 0.5 1.1
  2.25 0 470.564  0  0 0 0  0 0 0  2.25 0 0  0  0
  velocity 100 eventall2 b2_stop event2 b_southend_read
  endtrack
node -1 0 *b_south track normal 20 1.435 0.15 25 20 0 flat vis kq29demo/rail 4 kq29demo/ballast 0.2 0.5 1.1
  2.25 0 0  0  0 0 0  0 0 0  2.25 0 -20  0  0
  velocity 20
  endtrack
