// signals, stops and the line-side logic

// memory cells
node -1 0 a1_cell memcell -4.25 0 420 SetVelocity 0 0 a_01 endmemcell
node -1 0 a2_cell memcell -4.25 0 825 SetVelocity 0 0 a_station endmemcell
node -1 0 b1_cell memcell 4.25 0 941.546 SetVelocity 0 0 b_04 endmemcell
node -1 0 b2_cell memcell 4.25 0 585 SetVelocity 0 0 b_station endmemcell
node -1 0 a_millbrook_cell memcell -2.25 0 795 PassengerStopPoint:Millbrook 0 201 a_station endmemcell
node -1 0 b_millbrook_cell memcell 2.25 0 605 PassengerStopPoint:Millbrook 0 201 b_station endmemcell
node -1 0 a_northend_cell memcell -315.517 0 2536.623 PassengerStopPoint:Northend 0 101 a_05 endmemcell
node -1 0 b_southend_cell memcell 2.25 0 60 PassengerStopPoint:Southend 0 101 b_01 endmemcell

// events
event a1_read getvalues 0 a1_cell endevent
event a1_red lights 0 a1 1 0 endevent
event a1_green lights 0 a1 0 1 endevent
event a1_stop_cell updatevalues 0 a1_cell SetVelocity 0 0 endevent
event a1_clear_cell updatevalues 0 a1_cell SetVelocity 60 60 endevent
event a1_stop multiple 0 none a1_red a1_stop_cell endevent
event a1_clear multiple 0 none a1_green a1_clear_cell endevent
event a2_read getvalues 0 a2_cell endevent
event a2_red lights 0 a2 1 0 endevent
event a2_green lights 0 a2 0 1 endevent
event a2_stop_cell updatevalues 0 a2_cell SetVelocity 0 0 endevent
event a2_clear_cell updatevalues 0 a2_cell SetVelocity 100 100 endevent
event a2_stop multiple 0 none a2_red a2_stop_cell endevent
event a2_clear multiple 0 none a2_green a2_clear_cell endevent
event b1_read getvalues 0 b1_cell endevent
event b1_red lights 0 b1 1 0 endevent
event b1_green lights 0 b1 0 1 endevent
event b1_stop_cell updatevalues 0 b1_cell SetVelocity 0 0 endevent
event b1_clear_cell updatevalues 0 b1_cell SetVelocity 60 60 endevent
event b1_stop multiple 0 none b1_red b1_stop_cell endevent
event b1_clear multiple 0 none b1_green b1_clear_cell endevent
event b2_read getvalues 0 b2_cell endevent
event b2_red lights 0 b2 1 0 endevent
event b2_green lights 0 b2 0 1 endevent
event b2_stop_cell updatevalues 0 b2_cell SetVelocity 0 0 endevent
event b2_clear_cell updatevalues 0 b2_cell SetVelocity 100 100 endevent
event b2_stop multiple 0 none b2_red b2_stop_cell endevent
event b2_clear multiple 0 none b2_green b2_clear_cell endevent
event a_millbrook_read getvalues 0 a_millbrook_cell endevent
event b_millbrook_read getvalues 0 b_millbrook_cell endevent
event a_northend_read getvalues 0 a_northend_cell endevent
event b_southend_read getvalues 0 b_southend_cell endevent

// launchers
node -1 0 a1_approach eventlauncher -2.25 0 180 80 none -10000 a1_clear traintriggered end
node -1 0 a2_approach eventlauncher -2.25 0 740 120 none -10000 a2_clear traintriggered end
node -1 0 b1_approach eventlauncher 2.25 0 1181.546 80 none -10000 b1_clear traintriggered end
node -1 0 b2_departure eventlauncher 0 0 0 -1 none 802 b2_clear end
